// The display of a parsed version signature: the text as found, then the
// components of its record, one labelled line each on standard output.
#ifndef SIGVIEW_COMPONENT_DISPLAY_H
#define SIGVIEW_COMPONENT_DISPLAY_H

#include "filever.h"

#include <string>

// The part of a revision behind its second ".", such as ".7" of 2.1.7, which
// the record does not hold: from the text's second "." (both dots counted in
// the whole text) up to the first "#" within the 10 characters that begin
// there. Empty when the text has fewer than two dots or no "#" lies within
// reach.
std::string RevisionSuffix(const char *text);

// Prints "Signature:", "Vendor:" and "Revision:", the lines of the optional
// fields that are present, and "Description:". The record is a copy; its text
// fields are read only up to the end of each field, terminated or not.
void DisplayVersionComponents(const char *text, FILEVERINFO record);

#endif  // SIGVIEW_COMPONENT_DISPLAY_H
