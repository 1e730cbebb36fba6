/*
 * Turns tarnsim's arguments into SimOptions: each option before "--" takes exactly one following
 * value, and everything after "--" is the command. Each value passes through a small parser that
 * splits it at its separator and rejects an empty half, and every appliance path goes through
 * appliance_path, which demands an absolute path with no ".." component. Errors are SimError
 * naming the option and the value.
 */
#include "options.h"

#include "sim_error.h"

#include <charconv>
#include <limits>

namespace tarnsim {
namespace {

/* Appliance paths are absolute and never climb: they are resolved inside the root. */
std::string appliance_path(const std::string &option, const std::string &path) {
    // A relative path such as "volume1" is refused.
    if (path.empty() || path.front() != '/') {
        throw SimError(option + ": appliance path must be absolute: '" + path + "'");
    }
    // Wrapping in slashes turns this into a component test: "/a/../b", "/a/.." and "/.." all
    // match, while "/a..b" and "/..x" do not.
    if (("/" + path + "/").find("/../") != std::string::npos) {
        throw SimError(option + ": appliance path must not contain '..': '" + path + "'");
    }
    return path;
}

std::pair<std::string, std::string> split_at(const std::string &option, const std::string &value,
                                             std::string::size_type pos) {
    // Both halves must be non-empty: "a:" and ":b" are both rejected, as is a value with no
    // separator.
    if (pos == std::string::npos || pos == 0 || pos + 1 >= value.size()) {
        throw SimError(option + ": malformed value '" + value + "'");
    }
    return {value.substr(0, pos), value.substr(pos + 1)};
}

VolumeOptions volume_spec(const std::string &value) {
    // Splits at the last ':', so "/volume1:64M" gives path "/volume1" and 64 MiB.
    auto [path, size] = split_at("--volume", value, value.rfind(':'));
    return {appliance_path("--volume", path), parse_size(size)};
}

ImageOptions image_spec(const std::string &value) {
    // Splits at the first ':', so the host file may itself contain ':', e.g.
    // "/dev/md0:/tmp/a:b.img".
    auto [device, file] = split_at("--image", value, value.find(':'));
    return {appliance_path("--image", device), file};
}

ProcEntry proc_entry(const std::string &value) {
    auto pos = value.find('=');
    if (pos == std::string::npos || pos == 0) {
        throw SimError("--proc: malformed value '" + value + "'");
    }
    std::string relative = value.substr(0, pos);
    // Only the ".." check matters here; the result is discarded.
    appliance_path("--proc", "/" + relative);
    // A leading slash would still pass the check above as "//...", so it is refused separately;
    // pos > 0 guarantees front() exists.
    if (relative.front() == '/') {
        throw SimError("--proc: path must be relative to /proc: '" + relative + "'");
    }
    return {relative, value.substr(pos + 1)};
}

BindOptions bind_spec(const std::string &value) {
    std::string rest = value;
    bool readOnly = false;
    // Requires more than ":ro" alone; "/h:/p:ro" becomes a read-only bind of "/h" on "/p".
    if (rest.size() > 3 && rest.ends_with(":ro")) {
        readOnly = true;
        rest.resize(rest.size() - 3);
    }
    // Splitting at the first ':' means the host path cannot contain ':', while the appliance path
    // can.
    auto [host, path] = split_at("--bind", rest, rest.find(':'));
    return {host, appliance_path("--bind", path), readOnly};
}

std::string env_entry(const std::string &value) {
    auto pos = value.find('=');
    if (pos == std::string::npos || pos == 0) {
        throw SimError("--env: expected NAME=VALUE, got '" + value + "'");
    }
    // The entry is kept whole; "A=" is accepted with an empty value.
    return value;
}

} // namespace

std::uint64_t parse_size(std::string_view text) {
    std::uint64_t number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Whatever from_chars did not consume is the suffix; with no digits at all, ec is already set.
    std::string_view suffix(end, text.data() + text.size() - end);
    unsigned shift = 0;
    if (suffix == "k" || suffix == "K") {
        shift = 10;
    } else if (suffix == "M") {
        shift = 20;
    } else if (suffix == "G") {
        shift = 30;
    } else if (!suffix.empty()) {
        ec = std::errc::invalid_argument;
    }
    // The shift check rejects values that would overflow; e.g. "16G" is 16 << 30 = 17179869184.
    // Zero and lowercase "m" or "g" are rejected.
    if (ec != std::errc() || number == 0 ||
        number > (std::numeric_limits<std::uint64_t>::max() >> shift)) {
        throw SimError("bad size '" + std::string(text) + "'");
    }
    return number << shift;
}

SimOptions parse_options(const std::vector<std::string> &args) {
    SimOptions options;
    std::size_t i = 0;
    auto value = [&](const std::string &option) -> const std::string & {
        if (i + 1 >= args.size()) {
            throw SimError(option + " needs a value");
        }
        // Advancing i here makes the loop's ++i skip past the consumed value.
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const std::string &option = args[i];
        if (option == "--") {
            // Everything after "--" belongs to the command, even arguments that look like options.
            options.command.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        if (option == "--root") {
            options.root = value(option);
        } else if (option == "--syslog") {
            options.syslog = value(option);
        } else if (option == "--cwd") {
            options.cwd = appliance_path(option, value(option));
        } else if (option == "--volume") {
            options.volumes.push_back(volume_spec(value(option)));
        } else if (option == "--image") {
            options.images.push_back(image_spec(value(option)));
        } else if (option == "--proc") {
            options.procEntries.push_back(proc_entry(value(option)));
        } else if (option == "--bind") {
            options.binds.push_back(bind_spec(value(option)));
        } else if (option == "--env") {
            options.env.push_back(env_entry(value(option)));
        } else {
            throw SimError("unknown option '" + option + "'");
        }
    }
    // A repeated single-value option keeps its last value; list options accumulate. A missing "--"
    // or an empty command both fail below.
    if (options.root.empty()) {
        throw SimError("--root is required");
    }
    if (options.command.empty()) {
        throw SimError("no command given after '--'");
    }
    return options;
}

} // namespace tarnsim
