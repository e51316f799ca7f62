// The display of a parsed version signature: the text as found, then the
// components of its record, one labelled line each on standard output.
#ifndef SIGVIEW_COMPONENT_DISPLAY_H
#define SIGVIEW_COMPONENT_DISPLAY_H

#include "filever.h"

// Prints "Signature:", "Vendor:" and "Revision:", the lines of the optional
// fields that are present, and "Description:". The record is a copy; its text
// fields are read only up to the end of each field, terminated or not.
void DisplayVersionComponents(const char *text, FILEVERINFO record);

#endif  // SIGVIEW_COMPONENT_DISPLAY_H
