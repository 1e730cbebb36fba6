/* The last step of a run: the command itself, chrooted into the appliance. */
#ifndef TARNSIM_COMMAND_EXEC_H
#define TARNSIM_COMMAND_EXEC_H

#include <string>
#include <vector>

namespace tarnsim {

/* Default search path of the appliance's programs. */
inline constexpr const char *kAppliancePath = "PATH=/usr/tarn/bin:/bin:/sbin:/usr/bin:/usr/sbin";

/* Argument and environment vectors prepared before the fork, so the child only switches root
   and executes. */
class CommandLine {
  public:
    /* env entries NAME=VALUE replace the default PATH or add to it. */
    CommandLine(std::vector<std::string> argv, const std::vector<std::string> &env,
                std::string cwd);

    /* In the child: chroot into rootFd, change to the working directory, clear the environment
       and execute. Exits 125 when the root cannot be entered, 127 when the command does not
       exist, 126 when it cannot be executed. */
    [[noreturn]] void exec_in_root(int rootFd) noexcept;

  private:
    std::vector<std::string> args_;
    std::vector<std::string> env_;
    std::string cwd_;
    std::vector<char *> argv_;
    std::vector<char *> envp_;
};

} // namespace tarnsim

#endif
