// Starts a program and reports, as seen from the X server, when its tray icon was taken in by the
// tray, when it had mapped a given number of top-level windows whose title starts with a prefix
// and when it had drawn into every one of them, then its memory once it has settled; then ends
// it with SIGTERM, and can time that end. Works with and without a window manager. The
// bench/*.sh scripts run it.
//
// Usage: bench_map_wait [options] program [arguments...]
//   --count N      wait until N windows titled with the prefix are mapped (default 0)
//   --prefix TEXT  the title prefix of those windows (default "Note: ")
//   --docked       wait until the program's tray icon is docked
//   --painted      also wait until the program has drawn into those windows: until it has drawn
//                  into none of them for the first time in half a second (windows covered by
//                  others are not drawn)
//   --settle MS    wait this long after the rest before reading the memory (default 0)
//   --quit         time the end: from SIGTERM until the program has ended
//   --timeout S    give up after this many seconds (default 600)
// or: bench_map_wait --wait-owner SELECTION  (returns once the selection has an owner: a tray or
// a compositing manager has started)
// Prints: "docked <s>", "mapped <s>" and "painted <s>" when asked for, "rss_kib <n>" and
// "pss_kib <n>", then "quit <s>" and "exit_code <n>" when asked for.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Free {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 256), nullptr));
    if (!reply)
        return {};
    return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
        size_t(xcb_get_property_value_length(reply.get())));
}

// "Rss:" or "Pss:" of the process, in KiB.
long memoryKib(pid_t pid, const std::string &field)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (rollup >> key) {
        if (key == field && rollup >> value)
            return value;
        rollup.ignore(1 << 20, '\n');
    }
    return -1;
}

struct Options {
    int count = 0;
    std::string prefix = "Note: ";
    bool docked = false;
    bool painted = false;
    bool quit = false;
    int settleMs = 0;
    int timeoutS = 600;
    std::string owner;
    char **program = nullptr;
};

std::optional<Options> parse(int argc, char **argv)
{
    Options options;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string flag = argv[i];
        const bool hasValue = i + 1 < argc;
        if (flag == "--docked")
            options.docked = true;
        else if (flag == "--painted")
            options.painted = true;
        else if (flag == "--quit")
            options.quit = true;
        else if (flag == "--count" && hasValue)
            options.count = std::atoi(argv[++i]);
        else if (flag == "--prefix" && hasValue)
            options.prefix = argv[++i];
        else if (flag == "--settle" && hasValue)
            options.settleMs = std::atoi(argv[++i]);
        else if (flag == "--timeout" && hasValue)
            options.timeoutS = std::atoi(argv[++i]);
        else if (flag == "--wait-owner" && hasValue)
            options.owner = argv[++i];
        else
            return std::nullopt;
    }
    if (i >= argc && options.owner.empty())
        return std::nullopt;
    options.program = argv + i;
    return options;
}

// The DAMAGE extension, spoken through XCB's generic request interface: its client library is
// not at hand. A window watched reports the first drawing into it.
class Damage {
public:
    explicit Damage(xcb_connection_t *connection)
        : m_connection(connection)
    {
        const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &s_extension);
        if (!extension || !extension->present)
            return;
        m_firstEvent = extension->first_event;
        // The version must be asked before anything else; its answer is not needed.
        struct {
            uint8_t major, minor;
            uint16_t length;
            uint32_t clientMajor, clientMinor;
        } query {0, 0, 0, 1, 1};
        xcb_discard_reply(connection, send(0, &query, sizeof query, false));
        m_present = true;
    }

    bool isNotify(const xcb_generic_event_t *event) const
    {
        return m_present && (event->response_type & ~0x80) == m_firstEvent;
    }
    // The drawable a DamageNotify event reports on.
    static xcb_window_t drawable(const xcb_generic_event_t *event)
    {
        uint32_t window;
        std::memcpy(&window, reinterpret_cast<const char *>(event) + 4, sizeof window);
        return window;
    }

    void watch(xcb_window_t window)
    {
        if (!m_present)
            return;
        // Level NonEmpty: one report, when the window is first drawn into.
        struct {
            uint8_t major, minor;
            uint16_t length;
            uint32_t damage, drawable;
            uint8_t level, pad[3];
        } create {0, 0, 0, xcb_generate_id(m_connection), window, 3, {0, 0, 0}};
        send(1, &create, sizeof create, true);
    }

private:
    unsigned int send(uint8_t minor, void *request, size_t length, bool isVoid)
    {
        const xcb_protocol_request_t protocol {1, &s_extension, minor, isVoid};
        iovec parts[4];
        parts[2].iov_base = request;
        parts[2].iov_len = length;
        return xcb_send_request(m_connection, isVoid ? 0 : XCB_REQUEST_CHECKED, parts + 2, &protocol);
    }

    static inline xcb_extension_t s_extension {"DAMAGE", 0};
    xcb_connection_t *m_connection;
    uint8_t m_firstEvent = 0;
    bool m_present = false;
};

class Watch {
public:
    static constexpr std::chrono::milliseconds quietAfterDrawing {500};

    Watch(xcb_connection_t *connection, const Options &options)
        : m_connection(connection)
        , m_options(options)
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
        , m_name(atom(connection, "_NET_WM_NAME"))
        , m_utf8(atom(connection, "UTF8_STRING"))
        , m_pid(atom(connection, "_NET_WM_PID"))
        , m_damage(connection)
    {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }

    int run(pid_t child, Clock::time_point start)
    {
        m_child = child;
        const auto deadline = start + std::chrono::seconds(m_options.timeoutS);
        std::optional<Clock::time_point> settled;
        const int fd = xcb_get_file_descriptor(m_connection);
        for (;;) {
            const auto now = Clock::now();
            if (now > deadline)
                return 4;
            notePainted(now);
            if (!settled && done()) {
                if (m_dockedAt)
                    std::printf("docked %.6f\n", std::chrono::duration<double>(*m_dockedAt - start).count());
                if (m_options.count > 0)
                    std::printf("mapped %.6f\n", std::chrono::duration<double>(*m_mappedAt - start).count());
                if (m_paintedAt)
                    std::printf(
                        "painted %.6f\n", std::chrono::duration<double>(*m_paintedAt - start).count());
                settled = now + std::chrono::milliseconds(m_options.settleMs);
            }
            if (settled && now >= *settled)
                break;
            xcb_flush(m_connection);
            bool handled = false;
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                handle(event, Clock::now());
                std::free(event);
                handled = true;
            }
            pollfd waiting {fd, POLLIN, 0};
            if (!handled)
                ::poll(&waiting, 1, 1);
            if (xcb_connection_has_error(m_connection))
                return 5;
        }
        std::printf("rss_kib %ld\npss_kib %ld\n", memoryKib(child, "Rss:"), memoryKib(child, "Pss:"));
        return 0;
    }

private:
    bool done() const
    {
        return (!m_options.docked || m_dockedAt) && (m_options.count <= 0 || m_mappedAt)
            && (!m_options.painted || m_paintedAt);
    }

    bool isChilds(xcb_window_t window) const
    {
        const std::string pid = property(m_connection, window, m_pid, XCB_ATOM_CARDINAL);
        return pid.size() == 4 && *reinterpret_cast<const uint32_t *>(pid.data()) == uint32_t(m_child);
    }

    bool isNote(xcb_window_t window) const
    {
        return property(m_connection, window, m_name, m_utf8).rfind(m_options.prefix, 0) == 0;
    }

    void countIfNote(xcb_window_t window, Clock::time_point when)
    {
        if (m_mapped.count(window) || !isNote(window))
            return;
        m_mapped.insert(window);
        if (!m_mappedAt && m_options.count > 0 && int(m_mapped.size()) >= m_options.count)
            m_mappedAt = when;
    }

    // Once every window is mapped and none has been drawn into for the first time for a while:
    // the last first drawing.
    void notePainted(Clock::time_point now)
    {
        if (!m_options.painted || m_paintedAt || !m_mappedAt)
            return;
        Clock::time_point last = *m_mappedAt;
        for (const xcb_window_t window : m_mapped) {
            const auto drawn = m_drawnAt.find(window);
            if (drawn != m_drawnAt.end())
                last = std::max(last, drawn->second);
        }
        if (now - last >= quietAfterDrawing)
            m_paintedAt = last;
    }

    void handle(const xcb_generic_event_t *event, Clock::time_point when)
    {
        if (m_damage.isNotify(event)) {
            m_drawnAt.emplace(Damage::drawable(event), when);
            return;
        }
        switch (event->response_type & ~0x80) {
        case XCB_CREATE_NOTIFY: {
            const auto *create = reinterpret_cast<const xcb_create_notify_event_t *>(event);
            // Watched from its start: a window may be drawn into as soon as it is mapped.
            if (m_options.painted && create->parent == m_root)
                m_damage.watch(create->window);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
            // A root child without a window manager; a client window inside a frame with one.
            if (!map->override_redirect)
                countIfNote(map->window, when);
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
            if (reparent->parent == m_root || !isChilds(reparent->window))
                break;
            if (isNote(reparent->window)) {
                // Taken into a window manager's frame: follow the window's own mapping.
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(m_connection, reparent->window, XCB_CW_EVENT_MASK, &mask);
                const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, reparent->window), nullptr));
                if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED)
                    countIfNote(reparent->window, when);
            } else if (!m_dockedAt) {
                // The only other window taken in at start: the tray icon, by the tray.
                m_dockedAt = when;
            }
            break;
        }
        default:
            break;
        }
    }

    xcb_connection_t *m_connection;
    const Options &m_options;
    xcb_window_t m_root;
    xcb_atom_t m_name, m_utf8, m_pid;
    pid_t m_child = 0;
    Damage m_damage;
    std::set<xcb_window_t> m_mapped;
    std::map<xcb_window_t, Clock::time_point> m_drawnAt;
    std::optional<Clock::time_point> m_dockedAt, m_mappedAt, m_paintedAt;
};

} // namespace

int waitForOwner(xcb_connection_t *connection, const Options &options)
{
    const xcb_atom_t selection = atom(connection, options.owner.c_str());
    const auto deadline = Clock::now() + std::chrono::seconds(options.timeoutS);
    while (Clock::now() < deadline) {
        const Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, selection), nullptr));
        if (owner && owner->owner != XCB_NONE)
            return 0;
        usleep(20000);
    }
    return 4;
}

int main(int argc, char **argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fputs("usage: bench_map_wait [--count N] [--prefix TEXT] [--docked] [--painted] [--settle MS] "
                   "[--quit] [--timeout S] program [arguments...] | --wait-owner SELECTION\n",
            stderr);
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 3;
    if (!options->owner.empty())
        return waitForOwner(connection, *options);
    Watch watch(connection, *options);

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(options->program[0], options->program);
        _exit(127);
    }
    const int result = watch.run(child, start);
    const auto quitting = Clock::now();
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    if (options->quit && result == 0) {
        std::printf("quit %.6f\nexit_code %d\n",
            std::chrono::duration<double>(Clock::now() - quitting).count(),
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    std::fflush(stdout);
    xcb_disconnect(connection);
    return result;
}
