// Runs a piece of code in this process with its standard output and standard
// error (descriptors 1 and 2) written to files, and hands back what it wrote.
#ifndef TESTS_CAPTURE_OUTPUT_H
#define TESTS_CAPTURE_OUTPUT_H

#include <functional>
#include <string>

struct Captured {
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error, byte for byte
};

Captured CaptureOutput(const std::function<void()> &body);

#endif  // TESTS_CAPTURE_OUTPUT_H
