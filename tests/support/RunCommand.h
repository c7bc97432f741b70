#pragma once
// Runs one of the project's programs from outside, as a script would, and collects what it prints.

#include <cstdio>
#include <string>
#include <sys/wait.h>

struct CommandResult
{
    int exitCode = -1;   // -1: it could not be started or did not exit by itself
    std::string output;  // standard output and standard error together
};

// `command` is a shell command line; standard input is `input` when given, else empty.
inline CommandResult RunCommand(std::string command, const std::string& input = "")
{
    command += input.empty() ? " < /dev/null" : " < " + input;
    command += " 2>&1";
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
