// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
//
// Starts a program and watches the X server for its first window: the moment it is mapped and
// the moment its first frame is drawn into it (the DAMAGE extension), both from events, no
// polling. Then it optionally measures the program's CPU time while it sits idle, closes the
// window the way a window manager does (WM_DELETE_WINDOW) and reports the peak resident memory.
//
//   startup_probe [--timeout-ms N] [--hold-ms N] [--idle-ms N] -- program [args...]
//
// Prints one line of key=value pairs; exits non-zero when a wait ran out.
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start, Clock::time_point end = Clock::now())
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "startup_probe: %s\n", what.c_str());
    std::exit(2);
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    if (!reply)
        fail(std::string("cannot intern atom ") + name);
    return reply->atom;
}

// The _NET_WM_PID of a window, 0 when it has none.
pid_t windowPid(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t netWmPid)
{
    const auto cookie = xcb_get_property(connection, 0, window, netWmPid, XCB_ATOM_CARDINAL, 0, 1);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(reply.get())));
}

// Waits for the next X event until the deadline; nullptr when it passed.
xcb_generic_event_t* nextEvent(xcb_connection_t* connection, Clock::time_point deadline)
{
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            return event;
        if (xcb_connection_has_error(connection))
            fail("lost the X connection");
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return nullptr;
        pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()) + 1);
    }
}

// CPU time of every thread of a process so far, in nanoseconds (the scheduler's account);
// -1 when it cannot be read.
long long threadCpuNs(pid_t pid)
{
    long long total = 0;
    int threads = 0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        long long ns = 0;
        if (!(in >> ns))
            return -1;
        total += ns;
        ++threads;
    }
    return error || threads == 0 ? -1 : total;
}

// utime + stime of a process in clock ticks, from /proc/PID/stat.
long long statTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')'); // the command name may hold blanks
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::stoll(field);
        if (index == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return utime + stime;
}

// VmHWM of a running process in KiB, -1 when unknown.
long long peakResidentKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    int timeoutMs = 10000;
    int holdMs = 300;
    int idleMs = 0;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        if (first + 1 >= argc)
            fail("usage: startup_probe [--timeout-ms N] [--hold-ms N] [--idle-ms N] -- program");
        if (arg == "--timeout-ms")
            timeoutMs = std::atoi(argv[++first]);
        else if (arg == "--hold-ms")
            holdMs = std::atoi(argv[++first]);
        else if (arg == "--idle-ms")
            idleMs = std::atoi(argv[++first]);
        else
            fail("unknown option " + arg);
    }
    if (first >= argc)
        fail("no program given");

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        fail("cannot connect to the X server (DISPLAY)");
    const xcb_query_extension_reply_t* damageExt =
        xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damageExt || !damageExt->present)
        fail("the X server has no DAMAGE extension");
    std::free(xcb_damage_query_version_reply(
        connection,
        xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t netWmPid = atom(connection, "_NET_WM_PID");
    const xcb_atom_t wmProtocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t wmDelete = atom(connection, "WM_DELETE_WINDOW");
    xcb_flush(connection);

    const Clock::time_point launched = Clock::now();
    const pid_t child = fork();
    if (child < 0)
        fail("fork failed");
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "startup_probe: cannot run %s: %s\n", argv[first],
                     std::strerror(errno));
        _exit(127);
    }

    const Clock::time_point deadline = launched + std::chrono::milliseconds(timeoutMs);
    // Every top-level window gets a damage object as soon as it is created, so that no
    // drawing can slip in between the map and our request.
    std::set<xcb_window_t> watched;
    xcb_window_t window = XCB_NONE;
    std::optional<double> mappedMs, drawnMs;
    while (!drawnMs) {
        xcb_generic_event_t* event = nextEvent(connection, deadline);
        if (!event)
            break;
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (created->parent == root && !created->override_redirect) {
                xcb_damage_create(connection, xcb_generate_id(connection), created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(connection);
                watched.insert(created->window);
            }
        } else if (type == XCB_MAP_NOTIFY && !mappedMs) {
            const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
            const double at = msSince(launched);
            if (!mapped->override_redirect && watched.count(mapped->window) &&
                windowPid(connection, mapped->window, netWmPid) == child) {
                window = mapped->window;
                mappedMs = at;
            }
        } else if (type == damageExt->first_event + XCB_DAMAGE_NOTIFY && mappedMs) {
            const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            if (damage->drawable == window)
                drawnMs = msSince(launched);
        }
        std::free(event);
    }

    long long idleTicks = -1, idleNs = -1, cpuNsAfterIdle = -1;
    long long peakBeforeClose = -1;
    if (drawnMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        if (idleMs > 0) {
            const long long ticks0 = statTicks(child), ns0 = threadCpuNs(child);
            std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
            idleTicks = statTicks(child) - ticks0;
            cpuNsAfterIdle = threadCpuNs(child);
            idleNs = ns0 < 0 || cpuNsAfterIdle < 0 ? -1 : cpuNsAfterIdle - ns0;
        }
        peakBeforeClose = peakResidentKiB(child);
        xcb_client_message_event_t close{};
        close.response_type = XCB_CLIENT_MESSAGE;
        close.format = 32;
        close.window = window;
        close.type = wmProtocols;
        close.data.data32[0] = wmDelete;
        close.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&close));
        xcb_flush(connection);
    } else {
        kill(child, SIGKILL);
    }

    // The program must end on its own within a few seconds of the close request.
    int status = 0;
    rusage usage{};
    const Clock::time_point exitDeadline = Clock::now() + std::chrono::seconds(5);
    bool killed = false;
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
        if (Clock::now() > exitDeadline && !killed) {
            kill(child, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    xcb_disconnect(connection);

    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    std::printf("mapped_ms=%.2f visible_ms=%.2f hwm_kib=%lld maxrss_kib=%ld cpu_ms=%.1f",
                mappedMs.value_or(-1), drawnMs.value_or(-1), peakBeforeClose, usage.ru_maxrss,
                ms(usage.ru_utime) + ms(usage.ru_stime));
    if (idleMs > 0)
        std::printf(
            " idle_ms=%d idle_ticks=%lld clk_tck=%ld idle_cpu_ns=%lld cpu_ns_after_idle=%lld",
            idleMs, idleTicks, sysconf(_SC_CLK_TCK), idleNs, cpuNsAfterIdle);
    std::printf(" exit=%s\n", killed              ? "killed"
                              : WIFEXITED(status) ? std::to_string(WEXITSTATUS(status)).c_str()
                                                  : "signal");
    return drawnMs && !killed ? 0 : 1;
}
