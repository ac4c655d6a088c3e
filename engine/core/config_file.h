// The patch-set configuration file: which patch file plays each program of
// each tone bank and each note of each drum set, with per-patch options, and
// where the patch files are. Parsing fills the bank slots; patches are
// loaded later, when a song needs them.
#pragma once

namespace korv {

constexpr int MAX_SOURCE_DEPTH = 50;
// Files that one top-level parse may source in all. The depth limit ends a
// chain of sources, but a file that sources itself twice would still be
// read 2^50 times; real patch sets source a handful.
constexpr int MAX_SOURCED_FILES = 1000;

// Parses the configuration file `path` (through the search path), including
// the files it sources. Syntax errors go to the standard error stream; a
// line longer than 1023 bytes is one, never read as several lines.
// Returns 0, -1 when the file cannot be opened or its sources nest too
// deeply or are too many, or -2 on a syntax or read error, also of a
// sourced file (the sourcing file still goes on past it); what was stored
// before an error stays stored.
int parse_config_file(const char* path);

} // namespace korv
