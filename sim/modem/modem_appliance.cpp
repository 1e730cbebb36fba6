#include "modem_appliance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "private_tmp.h"
#include "unique_fd.h"

namespace tarnsim {

namespace {

// Reads errno when it builds the message, so it must be called straight after the failing call,
// before anything else can overwrite errno.
[[noreturn]] void Fail(const std::string &what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void Mount(const char *source, const std::string &target, const char *type, unsigned long flags,
           const std::string &options) {
    // An empty options string becomes a null data pointer, which the bind and move mounts below
    // rely on since they pass no options.
    if (mount(source, target.c_str(), type, flags, options.empty() ? nullptr : options.c_str()) !=
        0) {
        Fail("cannot mount " + target);
    }
}

void Overlay(const std::string &dir) {
    // The scratch space sits under the private /tmp mounted first, so for /etc the layers are
    // /tmp/.overlay/etc/upper and /tmp/.overlay/etc/work. Both are on one tmpfs, as overlayfs
    // needs for its work directory. The lower layer is the covered directory itself, so reads
    // still see the host's files while writes go to the upper layer.
    const std::string scratch = "/tmp/.overlay" + dir;
    std::filesystem::create_directories(scratch + "/upper");
    std::filesystem::create_directories(scratch + "/work");
    Mount("overlay", dir, "overlay", 0,
          "lowerdir=" + dir + ",upperdir=" + scratch + "/upper,workdir=" + scratch + "/work");
}

/* A /dev of its own: the few host devices programs need and a private devpts. */
void PrivateDev() {
    const std::string staging = "/tmp/.appliance-dev";
    std::filesystem::create_directories(staging);
    // The tree is built on a tmpfs in staging and only moved onto /dev at the end, so the host's
    // /dev stays in place until everything is ready.
    Mount("tmpfs", staging, "tmpfs", 0, "mode=755");
    for (const char *device : {"null", "zero", "urandom", "random"}) {
        std::string target = staging + "/" + device;
        // A bind mount needs an existing file as its target, so an empty one is created first; the
        // descriptor closes when created leaves scope.
        tarnsdk::UniqueFd created(open(target.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666));
        if (!created) {
            Fail("cannot create " + target);
        }
        Mount(("/dev/" + std::string(device)).c_str(), target, nullptr, MS_BIND, "");
    }
    std::filesystem::create_directories(staging + "/pts");
    // newinstance gives a devpts apart from the host's, so pseudo-terminals opened in the
    // appliance get their own numbers and nodes; ptmxmode=0666 lets any user open its ptmx.
    Mount("devpts", staging + "/pts", "devpts", 0, "newinstance,ptmxmode=0666,mode=0620");
    // /dev/ptmx must reach this instance's multiplexer rather than the host's, hence the relative
    // link into pts.
    std::filesystem::create_symlink("pts/ptmx", staging + "/ptmx");
    // MS_MOVE carries the staging tmpfs, with the device binds and devpts mounted under it, onto
    // /dev in one step.
    Mount(staging.c_str(), "/dev", nullptr, MS_MOVE, "");
}

void Ip(const std::vector<std::string> &args) {
    std::vector<std::string> argv{"/usr/sbin/ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    // Output and error are collected together, so the exception carries ip's own complaint.
    if (RunProgram(argv, &out) != 0) {
        throw std::runtime_error("ip failed: " + out);
    }
}

} // namespace

void EnterModemAppliance() {
    // Needs root; the fresh network namespace has only a loopback link, and it is down until the
    // last step brings it up.
    if (unshare(CLONE_NEWNS | CLONE_NEWIPC | CLONE_NEWNET) != 0) {
        Fail("cannot enter private namespaces");
    }
    // Makes every mount private, recursively, so nothing mounted from here on propagates back to
    // the host's namespace.
    Mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, "");
    if (!MountPrivateTmp("size=256M,mode=1777")) {
        Fail("cannot mount a private /tmp");
    }
    // The overlays must come after the private /tmp, because their upper and work directories are
    // created in it.
    for (const char *dir : {"/etc", "/usr", "/var", "/run"}) {
        Overlay(dir);
    }
    PrivateDev();
    // A sysfs of this network namespace: "/sys/class/net" lists its own links.
    Mount("sysfs", "/sys", "sysfs", 0, "");
    Ip({"link", "set", "lo", "up"});
}

int RunProgram(const std::vector<std::string> &argv, std::string *out) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        Fail("cannot make a pipe");
    }
    std::vector<char *> pointers;
    for (const std::string &arg : argv) {
        // execv wants non-const pointers; they point into argv's strings, which the forked child
        // has in its own copy of memory.
        pointers.push_back(const_cast<char *>(arg.c_str()));
    }
    pointers.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (out != nullptr) {
            // Both streams share the one pipe, so out holds them interleaved in the order the
            // child wrote them.
            dup2(pipeFds[1], STDOUT_FILENO);
            dup2(pipeFds[1], STDERR_FILENO);
        }
        execv(pointers[0], pointers.data());
        // Reached only when execv fails; 127 is the status a shell gives for a program it could
        // not run.
        _exit(127);
    }
    // The parent must drop its write end, or read would never see end of file. When out is null,
    // O_CLOEXEC closes the child's copy at exec, so the loop ends at once.
    close(pipeFds[1]);
    char buffer[4096];
    // The pipe is drained before waiting, so a child that writes more than the pipe holds cannot
    // block while the parent waits on it.
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        if (out != nullptr) {
            out->append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(pipeFds[0]);
    int status = 0;
    // When fork failed, the pipe has no writer left, the loop above ends at once, and -1 is
    // returned here.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    // A death by signal maps to 128 plus its number; for example, SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

DialNetworks::DialNetworks()
    : far_("tarnfar-" + std::to_string(getpid())), near_("tarnnear-" + std::to_string(getpid())) {
    Ip({"netns", "add", far_});
    Ip({"netns", "add", near_});
    Ip({"-n", far_, "link", "set", "lo", "up"});
    Ip({"-n", far_, "addr", "add", std::string(kFarHost) + "/32", "dev", "lo"});
    Ip({"-n", near_, "link", "set", "lo", "up"});
    Ip({"-n", near_, "addr", "add", std::string(kNearHost) + "/32", "dev", "lo"});
    // The peer end is created directly inside the near namespace, so eth0 here and near0 there are
    // the two ends of one link.
    Ip({"link", "add", "eth0", "type", "veth", "peer", "name", "near0", "netns", near_});
    Ip({"addr", "add", "192.0.2.2/24", "dev", "eth0"});
    Ip({"link", "set", "eth0", "up"});
    Ip({"-n", near_, "addr", "add", std::string(kGateway) + "/24", "dev", "near0"});
    Ip({"-n", near_, "link", "set", "near0", "up"});
    // replace rather than add, so an existing default route is overwritten instead of making ip
    // fail.
    Ip({"route", "replace", "default", "via", kGateway});
    // Leaves the far namespace's name, followed by a newline, in a file under the private /tmp for
    // other programs to read.
    std::ofstream(("/tmp/fake_wvdial.farns")) << far_ << "\n";
}

// Uses RunProgram rather than Ip so that no command throws from the destructor. Each deletion is
// tried whatever the others did; for example, ppp100 may never have existed. Deleting eth0 also
// removes its near0 peer.
DialNetworks::~DialNetworks() {
    for (const std::vector<std::string> &args : {std::vector<std::string>{"link", "del", "eth0"},
                                                 {"link", "del", "ppp100"},
                                                 {"netns", "del", far_},
                                                 {"netns", "del", near_}}) {
        std::vector<std::string> argv{"/usr/sbin/ip"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string ignored;
        RunProgram(argv, &ignored);
    }
}

void InstallDialer(const std::string &dialerProgram) {
    std::filesystem::create_directories("/usr/tarn/bin");
    // overwrite_existing lets a repeated install replace an earlier copy; without it copy_file
    // throws when the target exists.
    std::filesystem::copy_file(dialerProgram, "/usr/tarn/bin/wvdial",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories("/etc/ppp/peers");
    // The pppd options turn off peer authentication and keep pppd from adding a default route
    // itself.
    std::ofstream("/etc/ppp/peers/wvdial") << "noauth\nnodefaultroute\n";
    // Leaves /tmp/fake_wvdial.mode holding a single newline, replacing any earlier content.
    std::ofstream("/tmp/fake_wvdial.mode") << "\n";
}

} // namespace tarnsim
