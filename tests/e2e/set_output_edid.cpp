// Gives an output of the X server an EDID property, as a monitor plugged into it would have:
// the dummy video driver's outputs have none. For windows_e2e.py.
//
// Usage: set_output_edid <output name> <EDID as 0x-prefixed hex>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace {

// xcb allocates replies and errors with malloc, so they must be released with free and not delete.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
// A Reply is null when the request failed; unique_ptr then skips the deleter.
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// Skips the first two characters as the "0x" prefix without checking them, then reads two digits
// per byte: "0x00ff" gives 0 and 255. An odd last digit is dropped. The text must be hex, since
// stoi throws on a pair that doesn't start with a number.
std::vector<uint8_t> parseHex(const std::string &text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 2; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: set_output_edid <output> <0x...>\n");
        return 2;
    }
    const std::string wanted = argv[1];
    const std::vector<uint8_t> edid = parseHex(argv[2]);
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The "current" request returns what the server already knows, without making it probe the
    // outputs again.
    const Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(
            connection, xcb_randr_get_screen_resources_current(connection, root), nullptr));
    // The 4 is the length of "EDID". The 0 lets the server create the atom if it doesn't exist
    // yet.
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 4, "EDID"), nullptr));
    if (!resources || !atom)
        return 1;
    const xcb_randr_output_t *outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    for (int i = 0; i < count; ++i) {
        const Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(connection,
            xcb_randr_get_output_info(connection, outputs[i], resources->config_timestamp), nullptr));
        if (!info)
            continue;
        // The name in the reply has no terminating zero, so its length must be passed along.
        const std::string name(reinterpret_cast<const char *>(xcb_randr_get_output_info_name(info.get())),
            static_cast<size_t>(xcb_randr_get_output_info_name_length(info.get())));
        if (name != wanted)
            continue;
        // The format of 8 makes the size a count of bytes.
        const xcb_void_cookie_t cookie
            = xcb_randr_change_output_property_checked(connection, outputs[i], atom->atom, XCB_ATOM_INTEGER,
                8, XCB_PROP_MODE_REPLACE, static_cast<uint32_t>(edid.size()), edid.data());
        // Waiting for the check sends the request and brings back the server's verdict before the
        // connection closes. Null means success; the error is the client's own memory, so it can
        // still be tested after disconnecting.
        const Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
        xcb_disconnect(connection);
        return error ? 1 : 0;
    }
    std::fprintf(stderr, "no output named %s\n", wanted.c_str());
    xcb_disconnect(connection);
    return 1;
}
