// Bytes made fit for one field of one line: a path, a version text or a
// record field printed between TABs, or named in an error line; revisions,
// words and findings as the command shows them. They are written as the
// library writes them into its findings and refusals, by the same inline
// functions (shown_text.h), so a line of the command and a finding of the
// library never tell the same bytes two ways.
#ifndef FILEVER_COMMAND_FIELD_TEXT_H
#define FILEVER_COMMAND_FIELD_TEXT_H

#include <shown_text.h>

#endif  // FILEVER_COMMAND_FIELD_TEXT_H
