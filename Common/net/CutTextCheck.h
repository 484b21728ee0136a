#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

class CallbackRequest;

// The reply door cuts every text over the bound, so a text that holds the bound (TextBound::mayBeCut) may be
// the start of a longer one. A request never carries such a text back to the server: every body is checked
// here before it is sent, whatever builds it and however deep the text stands.
namespace CutTextCheck {

// Where the first text that may have been cut stands in the request's body: a member's place in a JSON body
// ("AsList[0].DataStr"), a form field's name, or "body" for a raw body that is not JSON; empty when there is
// none. Only the place is named, never the text.
QString cutTextIn(const CallbackRequest& request);
QString cutTextIn(const QJsonValue& value);
QString cutTextInBody(const QByteArray& body);

} // namespace CutTextCheck
