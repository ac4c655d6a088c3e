/*
 * Hands the arguments after the program name to the parser, then prints its message or runs the
 * player.
 */
#include "options.h"
#include "player.h"

#include <cstdio>

int main(int argc, char** argv) {
    const korvplay::Parsed parsed =
        korvplay::parse_arguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fputs(parsed.message.c_str(), parsed.status == 0 ? stdout : stderr);
        return parsed.status;
    }
    return korvplay::run(*parsed.options);
}
