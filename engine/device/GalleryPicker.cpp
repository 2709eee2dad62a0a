/*
 * Answers picture requests on the desktop from scripted paths, a picture folder or an external
 * file chooser. Whatever the source, the answer goes into a mutex-guarded list, and Poll hands it
 * to the callback later on the polling thread. Only the chooser uses a worker thread, which reads
 * the child's output, reaps the child and posts the result. Two atomics tell the main thread
 * whether a chooser is open and which process it is.
 */
#include "engine/device/GalleryPicker.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {

namespace {

namespace fs = std::filesystem;

// Pictures of a folder in name order (only regular .png files).
std::vector<fs::path> PicturesIn(const std::string& folder) {
  std::vector<fs::path> out;
  if (folder.empty()) return out;
  std::error_code ec;
  // The error_code overloads make a missing or unreadable folder end the loop without an
  // exception, so it looks like a folder with no pictures.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string ext = it->path().extension().string();
    // tolower is undefined for negative values, so the characters pass through as unsigned char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".png") out.push_back(it->path());
  }
  // Directory iteration has no defined order; sorting is what makes successive picks predictable.
  std::sort(out.begin(), out.end());
  return out;
}

// The first executable called `name` in PATH's folders, or "".
std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string_view rest(path);
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty() || dir[0] != '/') continue;  // relative PATH entries are not trusted
    std::string candidate = std::string(dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

class DesktopGalleryPicker final : public GalleryPicker {
 public:
  explicit DesktopGalleryPicker(DesktopGalleryOptions o) : options_(std::move(o)) {}
  // Ending the child closes its end of the pipe, which lets the worker's read finish so the join
  // can return. The join is required: the worker uses this object, and destroying a joinable
  // thread terminates the program.
  ~DesktopGalleryPicker() override {
    pid_t child = child_.load();
    if (child > 0) kill(child, SIGTERM);
    if (worker_.joinable()) worker_.join();
  }

  std::string PickImage(Callback done, const std::string& title, const std::string& mimeType) override {
    if (!scripted_.empty()) {
      std::string answer = std::move(scripted_.front());
      scripted_.pop_front();
      Post(std::move(done), std::move(answer));
      return "Granted";
    }
    // The fallback counts only when no folder was given; a given folder without pictures does not
    // lead to it.
    const std::string& folder = !options_.folder.empty() ? options_.folder : options_.fallbackFolder;
    std::vector<fs::path> pictures = PicturesIn(folder);
    if (!pictures.empty()) {
      // The folder is read afresh for each pick while the counter keeps running: with three
      // pictures, the fourth pick is 3 % 3 = 0, the first again.
      std::string answer = pictures[nextPicture_ % pictures.size()].string();
      ++nextPicture_;
      Post(std::move(done), std::move(answer));
      return "Granted";
    }
    if (!options_.folder.empty()) LogWarning("gallery: no .png picture in ", options_.folder);
    // The callback is passed without being moved, because a chooser that fails to start leaves it
    // to be posted below.
    if (options_.allowChooser && StartChooser(done, title, mimeType)) return "Granted";
    LogInfo("gallery: nothing to choose from (no picture folder and no file chooser)");
    Post(std::move(done), "");
    return "Granted";
  }

  void Poll() override {
    std::vector<std::pair<Callback, std::string>> ready;
    {
      std::lock_guard lock(mutex_);
      if (finished_.empty()) return;
      ready.swap(finished_);
    }
    // The lock must be released by now: a worker that has cleared child_ may still be waiting for
    // the mutex in Post, and joining it while holding the mutex would deadlock.
    if (worker_.joinable() && child_.load() == 0) worker_.join();
    // Running callbacks on the swapped-out list lets one call PickImage again; its Post can take
    // the mutex, and the new answer waits for the next Poll.
    for (auto& [cb, path] : ready)
      if (cb) cb(path);
  }

  void QueueAnswer(std::string path) override { scripted_.push_back(std::move(path)); }

 private:
  void Post(Callback done, std::string path) {
    std::lock_guard lock(mutex_);
    finished_.emplace_back(std::move(done), std::move(path));
  }

  // Runs zenity or kdialog with fixed arguments (no shell, nothing from the user) and
  // reads the chosen path from its output on a worker thread.
  bool StartChooser(const Callback& done, const std::string& title, const std::string& mimeType) {
    // The second request is answered as cancelled and reported as handled, so the caller does not
    // post another answer for it.
    if (busy_.load()) {
      LogInfo("gallery: a file chooser is already open");
      Post(done, "");
      return true;
    }
    // A finished worker may not have been joined by Poll yet, and assigning to a joinable thread
    // terminates the program.
    if (worker_.joinable()) worker_.join();
    std::vector<std::string> args;
    if (std::string zenity = FindOnPath("zenity"); !zenity.empty()) {
      args = {zenity, "--file-selection", "--title=" + title, "--file-filter=PNG pictures | *.png *.PNG"};
    } else if (std::string kdialog = FindOnPath("kdialog"); !kdialog.empty()) {
      const char* home = std::getenv("HOME");
      args = {kdialog, "--getopenfilename", home && home[0] == '/' ? home : "/", mimeType, "--title", title};
    } else {
      return false;
    }
    int pipeFd[2];
    // Close-on-exec keeps both pipe ends out of the child; only the duplicate made on its standard
    // output survives.
    if (pipe2(pipeFd, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the worker would never see the end of the output.
    close(pipeFd[1]);
    if (rc != 0) {
      close(pipeFd[0]);
      LogWarning("gallery: the file chooser could not be started: ", args[0]);
      return false;
    }
    LogInfo("gallery: file chooser opened (", args[0], ")");
    busy_ = true;
    child_ = pid;
    worker_ = std::thread([this, done, fd = pipeFd[0], pid] {
      std::string out;
      char buf[512];
      for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0) {
          if (errno == EINTR) continue;
          break;
        }
        // Beyond the limit output is still read but dropped, so the child cannot block on a full
        // pipe.
        if (out.size() < 8192) out.append(buf, size_t(n));
      }
      close(fd);
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
      while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
      // A cancelled dialog exits with a nonzero status; that, a death by signal, no output or
      // several lines all become "".
      bool chosen =
          WIFEXITED(status) && WEXITSTATUS(status) == 0 && !out.empty() && out.find('\n') == std::string::npos;
      // Cleared before the answer is posted, so the Poll that finds the answer also finds the
      // worker ready to join.
      child_ = 0;
      busy_ = false;
      Post(done, chosen ? out : std::string());
    });
    return true;
  }

  DesktopGalleryOptions options_;
  std::deque<std::string> scripted_;
  size_t nextPicture_ = 0;
  std::mutex mutex_;  // guards finished_ (the chooser's worker posts there)
  std::vector<std::pair<Callback, std::string>> finished_;
  std::thread worker_;
  std::atomic<pid_t> child_{0};
  std::atomic<bool> busy_{false};
};

}  // namespace

std::unique_ptr<GalleryPicker> MakeDesktopGalleryPicker(DesktopGalleryOptions options) {
  return std::make_unique<DesktopGalleryPicker>(std::move(options));
}

}  // namespace engine
