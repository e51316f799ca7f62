// Archives of the formats that libarchive reads but does not write, made
// byte by byte for the tests, each holding one file stored without
// compression: LHA (a level 0 header, -lh0-), CAB (one folder, no
// compression), RAR (version 4, stored) and RPM (a lead, two empty headers
// and a cpio payload, compressed with gzip); and a ZIP whose member's size
// may be wrong.
#ifndef FILEVER_TESTS_HANDMADE_ARCHIVES_H
#define FILEVER_TESTS_HANDMADE_ARCHIVES_H

#include <cstddef>
#include <string>

std::string HandmadeLha(const std::string &name, const std::string &bytes);
std::string HandmadeCab(const std::string &name, const std::string &bytes);
std::string HandmadeRar(const std::string &name, const std::string &bytes);
// A ZIP of one member deflated in a stored block, whose sizes say it
// unpacks to declared bytes: a member whose size is wrong when declared is
// not bytes.size().
std::string HandmadeZip(const std::string &name, const std::string &bytes, std::size_t declared);
// cpio is the payload as is: an archive in cpio's newc form, gzip-compressed.
std::string HandmadeRpm(const std::string &cpio);

#endif  // FILEVER_TESTS_HANDMADE_ARCHIVES_H
