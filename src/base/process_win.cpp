#include "base/process_win.h"

#include "base/error_win.h"
#include "base/fs_win.h"
#include "base/path.h"

namespace bh {

namespace {

// This process's environment with the changes made, as a UTF-16 block for CreateProcess.
std::wstring environmentBlock(const std::vector<EnvChange>& changes) {
  std::vector<std::string> entries;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p; p += wcslen(p) + 1) entries.push_back(narrow(p));
    FreeEnvironmentStringsW(env);
  }
  std::wstring block;
  for (const std::string& e : changedEnvironment(std::move(entries), changes)) block += wide(e) + L'\0';
  block += L'\0';
  return block;
}

constexpr const char* kOverdueOp = "wait for";

// A job that ends every process in it when its last handle closes; null when the system has none
// to give (the child then runs unbound, as it would have anyway).
unique_handle killOnCloseJob() {
  unique_handle job(CreateJobObjectW(nullptr, nullptr));
  if (!job) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) job.reset();
  return job;
}

}  // namespace

bool overdue(const Error& e) { return e.op == kOverdueOp; }

std::expected<std::string, Error> findProgram(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos) return name;
  std::string file = name.find('.') == std::string::npos ? name + ".exe" : name;
  // The system folder first, as CreateProcess searches: a writable folder early in PATH must not
  // be able to stand in for reg.exe or cmd.exe. PowerShell lives in a folder of its own there.
  // https://learn.microsoft.com/windows/win32/api/processthreadsapi/nf-processthreadsapi-createprocessw
  std::vector<std::string> folders;
  if (std::string sys = systemFolder(); !sys.empty()) {
    folders.push_back(sys);
    folders.push_back(joinPath(sys, "WindowsPowerShell\\v1.0"));
  }
  for (std::string& f : searchFolders(envVar("PATH"))) folders.push_back(std::move(f));
  for (const std::string& folder : folders)
    if (std::string path = joinPath(folder, file); regularFile(path)) return path;
  return std::unexpected(Error{"find", file, "not found in the system folder or the folders of PATH"});
}

std::expected<unique_process_information, Error> startProcess(const std::string& program,
                                                              const std::optional<std::string>& line,
                                                              const RunOptions& options) {
  if (!line) return std::unexpected(Error{"start", program, "its arguments cannot be written on a command line"});
  std::wstring exe = wide(program), cmd = wide(*line), cwd = wide(options.folder);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  DWORD flags = 0;
  if (options.hide) {
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    flags |= CREATE_NO_WINDOW;
  }
  if (options.detach) flags |= DETACHED_PROCESS;
  // Suspended until it is in its job, so nothing it starts escapes the job.
  if (options.job) flags |= CREATE_SUSPENDED;
  std::wstring block;
  if (!options.env.empty()) {
    block = environmentBlock(options.env);
    flags |= CREATE_UNICODE_ENVIRONMENT;
  }
  unique_process_information child;
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, flags, block.empty() ? nullptr : block.data(),
                      options.folder.empty() ? nullptr : cwd.c_str(), &si, child.put()))
    return std::unexpected(sysError("start", program));
  if (options.job) {
    // A job refused (a system without nested jobs, under another job that forbids it) leaves the
    // child unbound; it still runs.
    (void)AssignProcessToJobObject(static_cast<HANDLE>(options.job), child.hProcess);
    ResumeThread(child.hThread);
  }
  return child;
}

std::expected<unsigned long, Error> waitProcess(const unique_process_information& child, const std::string& program,
                                                std::chrono::milliseconds limit) {
  DWORD ms = limit >= std::chrono::milliseconds(INFINITE) ? INFINITE : DWORD(std::max<long long>(limit.count(), 0));
  DWORD waited = WaitForSingleObject(child.hProcess, ms);
  if (waited == WAIT_TIMEOUT) {
    TerminateProcess(child.hProcess, 1);
    return std::unexpected(Error{kOverdueOp, program,
                                 "did not finish within " + std::to_string((limit.count() + 999) / 1000) + " s and was ended"});
  }
  if (waited != WAIT_OBJECT_0) return std::unexpected(sysError("run", program));
  DWORD code = 0;
  if (!GetExitCodeProcess(child.hProcess, &code)) return std::unexpected(sysError("run", program));
  return code;
}

std::expected<void, Error> hidden(const std::string& program, const Args& args, std::chrono::milliseconds limit) {
  auto exe = findProgram(program);
  if (!exe) return std::unexpected(exe.error());
  unique_handle job = killOnCloseJob();
  auto child = startProcess(*exe, commandLine(*exe, args), {.hide = true, .job = job.get()});
  if (!child) return std::unexpected(child.error());
  auto code = waitProcess(*child, *exe, limit);  // the job's end, below, ends what the child left running
  if (!code) return std::unexpected(code.error());
  if (*code != 0) return std::unexpected(Error{"run", *exe, "ended with exit code " + std::to_string(*code)});
  return {};
}

std::expected<void, Error> startDetachedCmd(const std::string& text) {
  auto exe = findProgram("cmd.exe");
  if (!exe) return std::unexpected(exe.error());
  // CREATE_NO_WINDOW alone: it gives cmd.exe a console nobody sees, which the commands it runs
  // (ping) share. DETACHED_PROCESS would leave it without one, and Windows would open a visible
  // console for each such command. A hidden console does not tie it to this process's life.
  auto child = startProcess(*exe, cmdCommandLine(*exe, text), {.hide = true, .folder = systemFolder()});
  if (!child) return std::unexpected(child.error());
  return {};
}

std::expected<void, Error> startProgram(const std::string& program, const Args& args) {
  auto exe = findProgram(program);
  if (!exe) return std::unexpected(exe.error());
  auto child = startProcess(*exe, commandLine(*exe, args), {.folder = std::string(parentOf(*exe))});
  if (!child) return std::unexpected(child.error());
  return {};
}

}  // namespace bh
