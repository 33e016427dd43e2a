// Starts a program and reports when the X server first receives a paint of
// one of its top-level windows, measured outside the program: the clock starts
// just before the program's process is made, the paint is the first damage
// (XDAMAGE) the server records on a mapped top-level window at least the given
// size (the program's smaller windows, a splash for example, do not count)
// after which the window holds more than one colour. Mapping a window can
// damage it with nothing but its background; the clock goes on until the
// window's contents are there, read back from the server (rows spread over
// the window) after each damage.
// Nothing of it runs inside the program, so the program and its floor are
// measured alike.
//
//   paint_watch MINWIDTHxMINHEIGHT [--timeout S] [--keep] -- program [args...]
//
// Prints "server-paint-ms", the program's "rss-kb" and "shared-libs" (distinct
// shared objects mapped) at that moment, then ends the program (SIGTERM)
// unless --keep, in which case it waits for the program to end. Exit status 0
// when the paint was seen, 1 otherwise.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long rssKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

int sharedLibs(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libs;
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            libs.insert(line.substr(slash));
    }
    return int(libs.size());
}

struct Window {
    int x = 0, y = 0, width = 0, height = 0;
    bool mapped = false;
    xcb_damage_damage_t damage = 0;
};

// Whether the window's pixels on screen are not all one colour (its background
// alone). Returns false when the window cannot be read (unmapped meanwhile).
// It reads rows spread over the window, not the whole of it: a large read
// would hold the server up while the program still waits on its replies.
bool holdsMoreThanOneColour(xcb_connection_t *c, const xcb_screen_t *screen, xcb_window_t w, const Window &at,
                            int *colours)
{
    // The server reads only what lies on the screen.
    const int left = std::max(0, -at.x), top = std::max(0, -at.y);
    const int right = std::min(at.width, int(screen->width_in_pixels) - at.x);
    const int bottom = std::min(at.height, int(screen->height_in_pixels) - at.y);
    if (right <= left || bottom <= top)
        return false;
    constexpr int kRows = 64;
    std::vector<xcb_get_image_cookie_t> asked;
    for (int k = 0; k <= kRows; ++k) {
        const int y = top + (bottom - top - 1) * k / kRows;
        asked.push_back(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, int16_t(left), int16_t(y),
                                      uint16_t(right - left), 1, ~0u));
    }
    std::set<uint32_t> seen;
    bool read = false;
    for (const xcb_get_image_cookie_t &cookie : asked) {
        xcb_get_image_reply_t *row = xcb_get_image_reply(c, cookie, nullptr);
        if (!row)
            continue;
        read = true;
        const int length = xcb_get_image_data_length(row);
        const uint8_t *data = xcb_get_image_data(row);
        const int bytesPerPixel = row->depth > 16 ? 4 : row->depth > 8 ? 2 : 1;
        for (int i = 0; i + bytesPerPixel <= length && seen.size() < 16; i += bytesPerPixel) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, data + i, size_t(bytesPerPixel));
            seen.insert(bytesPerPixel == 4 ? pixel & 0xffffffu : pixel);
        }
        free(row);
    }
    *colours = int(seen.size());
    return read && seen.size() > 1;
}

} // namespace

int main(int argc, char *argv[])
{
    int wantW = 0, wantH = 0;
    double timeoutS = 60;
    bool keep = false;
    const bool verbose = std::getenv("PAINT_WATCH_VERBOSE") != nullptr;
    int i = 1;
    if (i < argc && std::sscanf(argv[i], "%dx%d", &wantW, &wantH) == 2)
        ++i;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc)
            timeoutS = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep"))
            keep = true;
    }
    if (wantW <= 0 || i + 1 >= argc) {
        std::fprintf(stderr, "usage: paint_watch MINWIDTHxMINHEIGHT [--timeout S] [--keep] -- program [args...]\n");
        return 2;
    }
    char **program = argv + i + 1;

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "paint_watch: no X display\n");
        return 2;
    }
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "paint_watch: the X server has no DAMAGE extension\n");
        return 2;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    // Every top-level window from now on is watched from its creation, before
    // the program can map or draw it.
    xcb_get_input_focus_reply_t *sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    free(sync);

    const double t0 = nowMs();
    timespec wall;
    clock_gettime(CLOCK_REALTIME, &wall);
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        // The same start for a program that also times itself.
        setenv("CUBELOGIC_BENCH_T0_NS", std::to_string((long long)wall.tv_sec * 1000000000LL + wall.tv_nsec).c_str(), 1);
        // The watcher ends the program itself: it must stay until its
        // contents have been read back.
        setenv("CUBELOGIC_BENCH_UNTIL", "none", 1);
        execvp(program[0], program);
        std::perror("paint_watch: exec");
        _exit(127);
    }

    std::map<xcb_window_t, Window> windows;
    double paintedAt = -1;
    const double deadline = t0 + timeoutS * 1000;
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (paintedAt < 0) {
        xcb_generic_event_t *e;
        while (paintedAt < 0 && (e = xcb_poll_for_event(c))) {
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                auto *ev = reinterpret_cast<xcb_create_notify_event_t *>(e);
                const xcb_damage_damage_t id = xcb_generate_id(c);
                windows[ev->window] = {ev->x, ev->y, ev->width, ev->height, false, id};
                xcb_damage_create(c, id, ev->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(c);
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                auto *ev = reinterpret_cast<xcb_configure_notify_event_t *>(e);
                auto it = windows.find(ev->window);
                if (it != windows.end()) {
                    it->second.x = ev->x;
                    it->second.y = ev->y;
                    it->second.width = ev->width;
                    it->second.height = ev->height;
                }
            } else if (type == XCB_MAP_NOTIFY) {
                auto it = windows.find(reinterpret_cast<xcb_map_notify_event_t *>(e)->window);
                if (it != windows.end())
                    it->second.mapped = true;
            } else if (type == XCB_UNMAP_NOTIFY) {
                auto it = windows.find(reinterpret_cast<xcb_unmap_notify_event_t *>(e)->window);
                if (it != windows.end())
                    it->second.mapped = false;
            } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
                auto *ev = reinterpret_cast<xcb_damage_notify_event_t *>(e);
                auto it = windows.find(ev->drawable);
                if (it == windows.end()) {
                    free(e);
                    continue;
                }
                // Report the next damage too: the first may be the background
                // the server drew when the window was mapped.
                xcb_damage_subtract(c, it->second.damage, XCB_NONE, XCB_NONE);
                const bool candidate = it->second.mapped && it->second.width >= wantW && it->second.height >= wantH;
                int colours = 0;
                // The clock stops when the contents are read back, never
                // before: the reply comes after the paint that made them.
                if (candidate && holdsMoreThanOneColour(c, screen, ev->drawable, it->second, &colours))
                    paintedAt = nowMs();
                else
                    xcb_flush(c);
                if (verbose)
                    std::fprintf(stderr, "paint_watch: %.1f ms damage of %dx%d%s%s\n", nowMs() - t0, it->second.width,
                                 it->second.height, it->second.mapped ? "" : " (unmapped)",
                                 !candidate ? "" : colours > 1 ? " with contents" : " with one colour only");
            }
            free(e);
        }
        if (paintedAt >= 0)
            break;
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "paint_watch: the program ended before its window painted\n");
            return 1;
        }
        const double left = deadline - nowMs();
        if (left <= 0) {
            std::fprintf(stderr, "paint_watch: no paint of a window of at least %dx%d within %.0f s\n", wantW, wantH, timeoutS);
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
            return 1;
        }
        poll(&pfd, 1, left < 50 ? int(left) + 1 : 50);
    }
    std::printf("server-paint-ms %.1f\nrss-kb %ld\nshared-libs %d\n", paintedAt - t0, rssKb(child), sharedLibs(child));
    std::fflush(stdout);
    if (!keep)
        kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    xcb_disconnect(c);
    return 0;
}
