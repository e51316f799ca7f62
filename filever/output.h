// Writing the command's output: standard output gathered into large blocks,
// and error lines that reach standard error whole.
#ifndef FILEVER_COMMAND_OUTPUT_H
#define FILEVER_COMMAND_OUTPUT_H

#include <cstddef>
#include <string>
#include <string_view>

// Writes all of the bytes to fd, across short writes and interruptions.
// False, with errno set, when a write fails.
bool WriteAll(int fd, const char *data, std::size_t size);

// Output to one file descriptor, gathered in a buffer and written out in
// blocks; a failed write is remembered and ends all later writing.
class Output {
public:
    explicit Output(int fd) : fd_(fd) {}
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // The bytes not yet written; append to it, then call Gathered.
    std::string &Buffer() { return buffer_; }
    // Writes the buffer out once it has grown to a block.
    void Gathered() {
        if (buffer_.size() >= kBlock)
            Flush();
    }
    // Writes out whatever is gathered. False once any write has failed.
    bool Flush();
    bool Failed() const { return error_ != 0; }
    int Error() const { return error_; }

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    int fd_;
    int error_ = 0;
    std::string buffer_;
};

// Writes "filever: " and the message as one line to standard error, in one
// write, so that lines of processes that share the stream never mix. A
// status line shown is erased before the line and drawn again after it.
void ReportError(std::string_view message);

// Shows text as the status line at the foot of standard error, in place of
// the one shown before (carriage return, no line feed); an empty text
// erases it. Meant for a terminal: while a status line is shown, the error
// lines and what Output and Print write to a terminal go above it.
void ShowStatusLine(std::string_view text);

// A usage error: its line, then the pointer to the help text.
void ReportUsageError(std::string_view message);

// The exit statuses of the command.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusNotFound = 1;   // nothing found, a text that does not parse
inline constexpr int kStatusUsage = 2;
inline constexpr int kStatusUnreadable = 3;  // a file that could not be read
inline constexpr int kStatusNoVersion = 4;   // test: a side without a version

// The more serious of two statuses of files: 3 over 1 over 0.
constexpr int WorseStatus(int a, int b) { return a > b ? a : b; }

// Writes the text, or the line and a line feed, to standard output. A failed
// write is reported as "standard output: " and the host's reason, and gives
// kStatusUnreadable; otherwise kStatusOk.
int Print(std::string_view text);
int PrintLine(std::string_view line);

// Writes out what out has gathered for standard output; a failed write, now
// or earlier, is reported and gives kStatusUnreadable, as Print does.
int FinishStandardOutput(Output &out);

#endif  // FILEVER_COMMAND_OUTPUT_H
