// Stands in for the programmer tool: appends its working folder, whether its
// input was empty and its arguments to the file named by ISP_STUB_LOG (one
// record: fields ended by NUL, the record by a line feed), writes to both of
// its outputs, waits ISP_STUB_SLEEP_MS and fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

int main(int argc, char **argv)
{
    char cwd[4096] = {};
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = '\0';
    char c;
    const bool inputEmpty = read(0, &c, 1) == 0;

    if (const char *log = std::getenv("ISP_STUB_LOG")) {
        if (FILE *f = std::fopen(log, "ab")) {
            std::string record = std::string(cwd) + '\0' + (inputEmpty ? "input:empty" : "input:some") + '\0';
            for (int i = 1; i < argc; ++i)
                record += std::string(argv[i]) + '\0';
            record += '\n';
            std::fwrite(record.data(), 1, record.size(), f);
            std::fclose(f);
        }
    }

    std::fputs("stub standard output\n", stdout);
    std::fflush(stdout);
    // More than one piece of error output.
    std::string err = "avrdude: stub error output begins\r\n";
    for (int i = 0; i < 8; ++i)
        err += "avrdude: line " + std::to_string(i) + " of the error output, long enough to need pieces\r\n";
    err += "avrdude: stub error output ends\r\n";
    std::fputs(err.c_str(), stderr);
    std::fflush(stderr);

    if (const char *ms = std::getenv("ISP_STUB_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
    return 1;
}
