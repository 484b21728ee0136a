#pragma once

#include <QString>
#include <QStringList>

// How a screen splits one outside text into parts (a questionnaire's options at "#", a photo path list, a
// version's numbers): beside the bound on the text's length (TextBound), a bound on how many parts it makes,
// so that a text of separators alone (64 Ki of "#" make 65 537 parts) never becomes tens of thousands of
// buttons, rows or numbers. Every split of an outside text goes through here.
namespace TextParts {

// Real texts hold a handful of parts (a questionnaire's options, nine photos, a version's three numbers); a
// questionnaire of a hundred options would already be generous. Twice that leaves every real text whole,
// while a screen that makes a control of each part (an option is a button) still builds them within a
// frame, and Tab goes through them without a pause.
constexpr qsizetype kMostParts = 200;

// `text` split at `separator` as QString::split does, but into at most kMostParts parts: the parts after
// those are left out (with a log line saying how much was), the last part kept ending at its separator.
// When the text may have been cut (TextBound::mayBeCut), the part after its last separator (the whole text,
// when it has none) is left out as well, with a log line: only parts that ended at a separator are whole.
QStringList split(const QString& text, QChar separator, Qt::SplitBehavior behavior = Qt::KeepEmptyParts);

} // namespace TextParts
