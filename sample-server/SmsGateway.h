#pragma once

#include "tests/support/FixtureReply.h"
#include "tests/support/FixtureRequest.h"

#include <QString>

#include <optional>

// The sample SMS code gateway, for trying registration and password recovery without a real SMS service:
// POST "sms/send" {"phone", "zone"} answers {"result": "sent"} for a number of 5 to 20 digits ("refused"
// otherwise) and sends nothing; POST "sms/verify" {"phone", "zone", "code"} answers {"result": "right"} when
// the code is the demo code, else "wrong". Signatures are not checked. Stateless, so several server threads
// may use it at once.
class SmsGateway
{
public:
    static inline const QString kDemoCode = QStringLiteral("246810");

    // The gateway's answer, or nothing when the request is not one of its paths.
    static std::optional<FixtureReply> reply(const FixtureRequest& request);
};
