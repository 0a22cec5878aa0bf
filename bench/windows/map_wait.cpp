// Starts a program and reports how long it took until it had mapped a given number of top-level
// windows whose title starts with a prefix, then its proportional set size once it has settled;
// then ends it. Run without a window manager, so that the program's windows are the root's
// children. bench/bench_windows_open.sh runs it.
//
// Usage: bench_map_wait <count> <title prefix> <settle ms> <program> [arguments...]
// Prints: "mapped <seconds>" and "pss_kib <n>".

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

std::string title(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t utf8)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, utf8, 0, 256), nullptr);
    if (!reply)
        return {};
    const std::string text(static_cast<const char *>(xcb_get_property_value(reply)),
        size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return text;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return value;
}

long pssKib(pid_t pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (rollup >> key) {
        if (key == "Pss:" && rollup >> value)
            return value;
        rollup.ignore(1 << 20, '\n');
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5)
        return 2;
    const int count = std::atoi(argv[1]);
    const std::string prefix = argv[2];
    const int settleMs = std::atoi(argv[3]);

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 3;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t name = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    xcb_flush(connection);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[4], argv + 4);
        _exit(127);
    }
    std::set<xcb_window_t> mapped;
    while (int(mapped.size()) < count) {
        xcb_generic_event_t *event = xcb_wait_for_event(connection);
        if (!event)
            return 4;
        if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (!map->override_redirect && title(connection, map->window, name, utf8).rfind(prefix, 0) == 0)
                mapped.insert(map->window);
        }
        std::free(event);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("mapped %.6f\n", elapsed.count());
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    std::printf("pss_kib %ld\n", pssKib(child));
    std::fflush(stdout);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    xcb_disconnect(connection);
    return 0;
}
