// Peak memory of the JSON reader per input size. Each case runs in a child process of its own:
// the child builds the input, resets the kernel's peak-RSS mark, parses, and reports how far the
// resident size rose above what it was just before parsing (the input itself not counted) and how
// much the finished tree still holds.
//
//   json_memory            every case at its default sizes
//   json_memory 30000000   every case at about this many input bytes
#include "platform/json/Json.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A line of /proc/self/status ("VmRSS:", "VmHWM:") in bytes.
long long statusBytes(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long long kib = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, n) == 0) {
            kib = std::atoll(line + n);
            break;
        }
    }
    std::fclose(f);
    return kib * 1024;
}

// Makes the peak mark (VmHWM) start again from the present resident size.
bool resetPeak() {
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return ok;
}

// "[" + item + ("," + item) * (count - 1) + "]", about `bytes` long.
QByteArray repeatedArray(const char* item, long long bytes) {
    const long long each = static_cast<long long>(std::strlen(item)) + 1;
    const long long count = bytes / each > 0 ? bytes / each : 1;
    QByteArray out;
    out.reserve(count * each + 2);
    out += '[';
    for (long long i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += item;
    }
    out += ']';
    return out;
}

struct Case {
    const char* name;
    const char* item;
    std::vector<long long> sizes;
};

// Runs in the child: prints one result line.
int measure(const Case& c, long long bytes, bool utf8) {
    const QByteArray input = repeatedArray(c.item, bytes);
    const QString text = utf8 ? QString() : QString::fromUtf8(input);
    if (!resetPeak()) {
        std::fprintf(stderr, "cannot reset the peak mark (/proc/self/clear_refs)\n");
        return 1;
    }
    const long long before = statusBytes("VmRSS:");
    const auto value = utf8 ? plat::json::ParseUtf8(input) : plat::json::Parse(text);
    const long long peak = statusBytes("VmHWM:");
    const long long after = statusBytes("VmRSS:");
    if (!value) {
        std::fprintf(stderr, "%s: not parsed\n", c.name);
        return 1;
    }
    const double in = static_cast<double>(input.size());
    std::printf("%-16s %-9s %11lld %11.1f %8.2f %11.1f %8.2f\n", c.name, utf8 ? "ParseUtf8" : "Parse",
                static_cast<long long>(input.size()), (peak - before) / 1e6, (peak - before) / in,
                (after - before) / 1e6, (after - before) / in);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<Case> cases = {
        {"empty arrays", "[]", {300000, 3000000, 30000000}},
        {"empty objects", "{}", {300000, 3000000, 30000000}},
        {"small numbers", "12", {3000000, 30000000}},
        {"short strings", "\"ab\"", {3000000, 30000000}},
        {"small objects", "{\"id\":1,\"x\":\"ab\"}", {3000000, 30000000}},
    };
    if (argc > 1) {
        const long long bytes = std::atoll(argv[1]);
        for (Case& c : cases)
            c.sizes = {bytes};
    }
    std::printf("%-16s %-9s %11s %11s %8s %11s %8s\n", "input", "reader", "bytes", "peak MB", "peak/in",
                "kept MB", "kept/in");
    int status = 0;
    for (const Case& c : cases) {
        for (long long bytes : c.sizes) {
            for (bool utf8 : {false, true}) {
                std::fflush(stdout);
                const pid_t pid = ::fork();
                if (pid == 0) {
                    const int rc = measure(c, bytes, utf8);
                    std::fflush(stdout);
                    std::_Exit(rc);
                }
                int child = 0;
                if (pid < 0 || ::waitpid(pid, &child, 0) != pid || !WIFEXITED(child) || WEXITSTATUS(child))
                    status = 1;
            }
        }
    }
    return status;
}
