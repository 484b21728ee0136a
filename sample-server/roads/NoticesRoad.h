#pragma once

#include "sample-server/SampleRoad.h"

#include <QJsonArray>

#include <optional>

// The notices, each estate its own (from roads/NoticesRoad.json): a resident reads those of the estate asked
// for, which must be one of the resident's own (action 19); staff read the office's notices and those of
// their estates that are addressed to staff too (action 20). Newest first.
class NoticesRoad : public SampleRoad
{
public:
    std::optional<FixtureReply> reply(const FixtureRequest& request, SampleContext& context) override;

private:
    const QJsonArray& notices(const SampleContext& context);

    std::optional<QJsonArray> m_notices;
};
