// The report on the file named in filename1, in up to three stages:
//  1. the version signature: looked up, parsed and displayed; a display ends
//     the report;
//  2. otherwise the file's LAN component-style text ("VerStamp:");
//  3. then, for a name ending in ".DRV", the file's ".VERSION" attribute.
// Every result and every failure is one message on standard output or
// standard error; no failure ends the report early.
#ifndef SIGVIEW_REPORT_DRIVER_H
#define SIGVIEW_REPORT_DRIVER_H

#include <cstddef>
#include <cstdint>

// The first buffer handed to the library.
inline constexpr uint32_t BufferSize = 512;
extern char VersionStringBuffer[BufferSize];

// Status codes of stage 3.
inline constexpr uint32_t kAttributeRead = 0;            // the attribute was read
inline constexpr uint32_t kAttributeSizeRefused = 41;    // the host refused the size query
inline constexpr uint32_t kAttributeNoBuffer = 42;       // the reply buffer could not be allocated
inline constexpr uint32_t kAttributeQueryRefused = 43;   // the host refused the attribute query
inline constexpr uint32_t kNotADriver = 44;              // the name does not end in ".DRV"

// Makes the report. Returns 0 after a display, otherwise the stage 3 status.
uint32_t sigview();

// Every heap buffer of the driver (the enlarged text buffers of stages 1 and
// 2, the reply buffer of stage 3) comes from this function; it returns null
// when it cannot allocate. The buffers are never freed. SetBufferAllocator
// puts another in place (null restores malloc) and returns the one replaced.
using BufferAllocator = void *(*)(std::size_t size);
BufferAllocator SetBufferAllocator(BufferAllocator allocate);

#endif  // SIGVIEW_REPORT_DRIVER_H
