// The fake host (fake_host.h): wrappers around the host's own calls that fail,
// slow down, count and follow up calls as a test asks, and the memory files.
#include "support/fake_host.h"

#include "platform/file_names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// ---- State ------------------------------------------------------------------
//
// Guarded by one mutex: the flushes behind the writes call the host from a
// thread of their own. The lock is never held across a real call, a wait or
// an action.

struct failure {
    // In this and the rule types below, an empty file matches calls on any file; otherwise the
    // names are compared without regard to case (see names).
    host_call call;
    std::string file;
    int error;
    int after; // matching calls still to let through
};

// The bytes are counted per open descriptor, not per file: a file opened a second time starts
// again from zero.
struct disk_limit {
    std::string file;
    std::size_t bytes;
};

struct slow_call {
    host_call call;
    std::string file;
    std::chrono::milliseconds delay;
};

// The action stays registered after it has run, so it follows each matching call that succeeds
// until clear_host_failures.
struct action_after {
    host_call call;
    std::string file;
    void (*action)();
};

// One entry per call and exact spelling of the file name; host_calls_made adds up the entries that
// match its looser comparison.
struct call_count {
    host_call call;
    std::string file;
    int count;
};

// Recorded when the change of owner is asked for, whether or not the call then succeeds.
struct owner_call {
    std::string file;
    owner_request request;
};

struct memory_source {
    // Points at the caller's bytes, which are not copied and must outlive the source and the
    // descriptors reading it.
    const unsigned char* bytes;
    std::size_t size;
    std::uint64_t inode;
};

// A descriptor the fake knows: the name it was opened under, what it wrote,
// and for a memory file what it reads or where its bytes go.
struct open_file {
    std::string name;
    // Bytes accepted through this descriptor, real or memory; room_under_limit compares this with
    // the disk limits.
    std::size_t written = 0;
    const memory_source* source = nullptr;
    // The read position in source: the next read starts here, and at source->size the file is at
    // its end.
    std::size_t taken = 0;
    std::string* sink = nullptr;
};

// Descriptors from 1048576 up are taken for memory files, so a real descriptor must stay below
// that number.
constexpr host_fd first_memory_fd = 1 << 20;
constexpr std::uint64_t memory_device = 0xFA4Eu;

// Rules, counts and files share this one state. clear_host_failures resets the rules, counts and
// owner requests, and clear_fake_files the sources and sinks; neither touches the open
// descriptors.
struct fake_state {
    std::mutex lock;
    std::vector<failure> failures;
    std::vector<disk_limit> limits;
    std::vector<slow_call> slow;
    std::vector<action_after> actions;
    std::vector<call_count> counts;
    std::vector<owner_call> owner_calls;
    // Looked up by exact name, unlike the rules, which ignore case. Open descriptors point into
    // this map; a map's entries do not move when others are added, so those pointers hold until
    // the entry is removed.
    std::map<std::string, memory_source> sources;
    std::map<std::string, std::string*> sinks;
    // Holds both real and memory descriptors from open to close. It is what lets calls that take a
    // descriptor be matched by file name.
    std::map<host_fd, open_file> files;
    int calls_until_action = 0; // after_host_calls: calls still to go; 0: none asked for
    void (*action_after_calls)() = nullptr;
    host_fd next_memory_fd = first_memory_fd;
    std::uint64_t next_inode = 1;
};

// Built on first use rather than at a fixed point of program start, so a static initialiser in
// another file can reach it too.
fake_state& fake() {
    static fake_state state;
    return state;
}

// The wrappers go on through this table, not through host_calls: once installed, host_calls holds
// the wrappers themselves, and a call through it would come back here without end.
const host_call_table& real = host_call_defaults;

bool names(const std::string& wanted, const std::string& file) {
    return wanted.empty() || same_any_case(wanted, file);
}

// ---- One call ---------------------------------------------------------------

// What happens to a call before it is made: the error it fails with (0: it
// goes on), after the wait it is to take.
int before_call(host_call call, const std::string& file) {
    std::chrono::milliseconds delay{0};
    int error = 0;
    {
        // The call is counted first, so one that is made to fail counts as well.
        fake_state& s = fake();
        std::lock_guard<std::mutex> guard(s.lock);
        auto count = std::find_if(s.counts.begin(), s.counts.end(), [&](const call_count& c) {
            return c.call == call && c.file == file;
        });
        if (count == s.counts.end()) {
            s.counts.push_back({call, file, 1});
        } else {
            ++count->count;
        }
        // The delays of all matching rules add up: two of 50 ms make a wait of 100 ms. A call that
        // is to fail waits just the same before its error is returned.
        for (const slow_call& slow : s.slow)
            if (slow.call == call && names(slow.file, file)) delay += slow.delay;
        for (auto it = s.failures.begin(); it != s.failures.end(); ++it) {
            if (it->call != call || !names(it->file, file)) continue;
            // A rule with after 2 lets two matching calls through (2 to 1, 1 to 0) and fails the
            // third. A rule that is still counting does not stop a later one from failing this
            // same call.
            if (it->after > 0) {
                --it->after;
                continue;
            }
            error = it->error;
            // Each rule fails one call and is gone. The break keeps later rules untouched by this
            // call, so two rules with after 0 fail two calls in a row, in the order they were
            // added.
            s.failures.erase(it);
            break;
        }
    }
    // Slept with the lock released, so calls on other threads go on meanwhile.
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    return error;
}

// The action of after_host_calls when this call is the last it waits for.
void (*counted_action())() {
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    // With a count of 3 the first two calls leave 2 and 1 and give nothing; the third reaches 0
    // and gives the action. At 0 the countdown is off, and further calls do not lower it.
    if (s.calls_until_action == 0 || --s.calls_until_action > 0) return nullptr;
    // Taking the action out makes it run once. It is returned rather than run here because the
    // guard still holds the lock.
    return std::exchange(s.action_after_calls, nullptr);
}

// The call's result, once made: the actions after one that succeeded run.
int after_call(host_call call, const std::string& file, int result) {
    // The countdown moves for failed results too, but not for calls that a rule made fail, since
    // most wrappers return before reaching this point.
    if (auto* action = counted_action()) action();
    if (result != 0) return result;
    // The actions are copied out and run after the lock is released: an action may call the host,
    // which takes the same lock again, and a std::mutex cannot be taken twice by one thread.
    std::vector<void (*)()> due;
    {
        fake_state& s = fake();
        std::lock_guard<std::mutex> guard(s.lock);
        for (const action_after& a : s.actions)
            if (a.call == call && names(a.file, file)) due.push_back(a.action);
    }
    for (auto* action : due) action();
    return 0;
}

// The standard streams were not opened through the fake, so they get fixed names that a test can
// use in its rules. An unknown descriptor gives an empty name.
std::string name_of(host_fd fd) {
    if (fd == standard_output) return "<standard output>";
    if (fd == standard_error) return "<standard error>";
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.files.find(fd);
    return it == s.files.end() ? std::string() : it->second.name;
}

// Replaces any entry left under this number. The host reuses descriptor numbers, and the new file
// must start with nothing written.
void remember_open(host_fd fd, const std::string& name) {
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    open_file file;
    file.name = name;
    s.files[fd] = file;
}

bool is_memory_fd(host_fd fd) {
    return fd >= first_memory_fd;
}

// Fields not set here keep the defaults of host_file_info. The shared device number together with
// the inode gives a memory file its identity.
host_file_info memory_info(std::uint64_t inode) {
    host_file_info info;
    info.kind = host_file_kind::regular;
    info.device = memory_device;
    info.inode = inode;
    info.mode = 0644;
    return info;
}

// The memory source of that name, or nullptr.
const memory_source* source_named(const std::string& name) {
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.sources.find(name);
    return it == s.sources.end() ? nullptr : &it->second;
}

// A sink has no existence by name: stat and lstat answer ENOENT for it, even after create_new has
// opened it.
bool is_sink(const std::string& name) {
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.sinks.count(name) > 0;
}

// ---- The wrapped entries ----------------------------------------------------

int fake_stat(const char* path, host_file_info& info) {
    const std::string file = path;
    if (const int err = before_call(host_call::stat, file); err != 0) return err;
    if (const memory_source* source = source_named(file)) {
        // The same inode as memory_fstat gives for a descriptor on this source, so a comparison of
        // the name with the open file finds them equal.
        info = memory_info(source->inode);
        return after_call(host_call::stat, file, 0);
    }
    if (is_sink(file)) return after_call(host_call::stat, file, ENOENT);
    return after_call(host_call::stat, file, real.stat(path, info));
}

int fake_lstat(const char* path, host_file_info& info) {
    const std::string file = path;
    if (const int err = before_call(host_call::lstat, file); err != 0) return err;
    if (const memory_source* source = source_named(file)) {
        info = memory_info(source->inode);
        return after_call(host_call::lstat, file, 0);
    }
    if (is_sink(file)) return after_call(host_call::lstat, file, ENOENT);
    return after_call(host_call::lstat, file, real.lstat(path, info));
}

int fake_list_directory(const char* dir, void (*each)(const char*, void*), void* context) {
    const std::string file = dir;
    if (const int err = before_call(host_call::list_directory, file); err != 0) return err;
    // The lock is not held while the directory is listed, so the callback may itself make host
    // calls.
    return after_call(host_call::list_directory, file, real.list_directory(dir, each, context));
}

int fake_unlink(const char* path) {
    const std::string file = path;
    if (const int err = before_call(host_call::unlink, file); err != 0) return err;
    // Reports success and removes nothing: the source or sink stays registered and the sink keeps
    // its bytes.
    if (is_sink(file) || source_named(file) != nullptr)
        return after_call(host_call::unlink, file, 0);
    return after_call(host_call::unlink, file, real.unlink(path));
}

// Rules, counts and actions go by the first path here and in the renames below; a rule naming the
// second path does not match.
int fake_link(const char* from, const char* to) {
    const std::string file = from;
    if (const int err = before_call(host_call::link, file); err != 0) return err;
    return after_call(host_call::link, file, real.link(from, to));
}

int fake_rename_exclusive(const char* from, const char* to) {
    const std::string file = from;
    if (const int err = before_call(host_call::rename_exclusive, file); err != 0) return err;
    return after_call(host_call::rename_exclusive, file, real.rename_exclusive(from, to));
}

int fake_rename_replace(const char* from, const char* to) {
    const std::string file = from;
    if (const int err = before_call(host_call::rename_replace, file); err != 0) return err;
    return after_call(host_call::rename_replace, file, real.rename_replace(from, to));
}

int fake_rename_exchange(const char* a, const char* b) {
    const std::string file = a;
    if (const int err = before_call(host_call::rename_exchange, file); err != 0) return err;
    return after_call(host_call::rename_exchange, file, real.rename_exchange(a, b));
}

host_fd open_memory_file(const std::string& name, const memory_source* source, std::string* sink) {
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    // Numbers go up and are not reused, so a call on a closed memory descriptor finds no entry
    // instead of another file's.
    const host_fd fd = s.next_memory_fd++;
    open_file file;
    file.name = name;
    file.source = source;
    file.sink = sink;
    s.files[fd] = file;
    return fd;
}

int fake_open_read(const char* path, host_fd& fd) {
    const std::string file = path;
    if (const int err = before_call(host_call::open_read, file); err != 0) return err;
    if (const memory_source* source = source_named(file)) {
        fd = open_memory_file(file, source, nullptr);
        return after_call(host_call::open_read, file, 0);
    }
    const int err = real.open_read(path, fd);
    // Remembered before after_call, so an action that runs there already finds the descriptor
    // under its name.
    if (err == 0) remember_open(fd, file);
    return after_call(host_call::open_read, file, err);
}

int fake_make_blocking(host_fd fd) {
    const std::string file = name_of(fd);
    if (const int err = before_call(host_call::make_blocking, file); err != 0) return err;
    return after_call(host_call::make_blocking, file,
                      is_memory_fd(fd) ? 0 : real.make_blocking(fd));
}

std::string* sink_named(const std::string& name) {
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.sinks.find(name);
    return it == s.sinks.end() ? nullptr : it->second;
}

int fake_create_new(const char* path, host_fd& fd) {
    const std::string file = path;
    if (const int err = before_call(host_call::create_new, file); err != 0) return err;
    if (std::string* sink = sink_named(file)) {
        // Creating the file again empties the caller's string, so it ends up with the bytes
        // written since the last create.
        sink->clear();
        fd = open_memory_file(file, nullptr, sink);
        return after_call(host_call::create_new, file, 0);
    }
    const int err = real.create_new(path, fd);
    if (err == 0) remember_open(fd, file);
    return after_call(host_call::create_new, file, err);
}

int fake_open_directory(const char* path, host_fd& fd) {
    const std::string file = path;
    if (const int err = before_call(host_call::open_directory, file); err != 0) return err;
    const int err = real.open_directory(path, fd);
    if (err == 0) remember_open(fd, file);
    return after_call(host_call::open_directory, file, err);
}

// A close that fails has closed the file all the same.
int fake_close(host_fd fd) {
    // The name must be taken before the entry is erased, as before_call and after_call both need
    // it.
    const std::string file = name_of(fd);
    const int failed = before_call(host_call::close, file);
    {
        fake_state& s = fake();
        std::lock_guard<std::mutex> guard(s.lock);
        // Erased before the real close: once closed, the number may be given to a file opened on
        // another thread, and erasing afterwards could remove that file's entry.
        s.files.erase(fd);
    }
    const int err = is_memory_fd(fd) ? 0 : real.close(fd);
    // The error a test asked for wins over the result of the real close, which was made in either
    // case.
    return after_call(host_call::close, file, failed != 0 ? failed : err);
}

int memory_fstat(host_fd fd, host_file_info& info) {
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.files.find(fd);
    if (it == s.files.end()) return EBADF;
    const memory_source* source = it->second.source;
    // A sink has no inode of its own and uses its descriptor number. Those start at 1048576 while
    // source inodes count up from 1, which keeps the two apart.
    info = memory_info(source != nullptr ? source->inode : static_cast<std::uint64_t>(fd));
    return 0;
}

int fake_fstat(host_fd fd, host_file_info& info) {
    const std::string file = name_of(fd);
    if (const int err = before_call(host_call::fstat, file); err != 0) return err;
    if (is_memory_fd(fd)) return after_call(host_call::fstat, file, memory_fstat(fd, info));
    return after_call(host_call::fstat, file, real.fstat(fd, info));
}

int read_memory(host_fd fd, unsigned char* buffer, std::size_t size, std::size_t& got) {
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.files.find(fd);
    // A memory file opened for writing has no source, so reading it gives EBADF, as does a
    // descriptor already closed.
    if (it == s.files.end() || it->second.source == nullptr) return EBADF;
    open_file& f = it->second;
    // Gives what is left at most: with 10 bytes of which 8 are taken, a read of 5 gets 2. The next
    // read gets 0 and still returns 0, which is the end of the file.
    got = std::min(size, f.source->size - f.taken);
    if (got > 0) std::memcpy(buffer, f.source->bytes + f.taken, got);
    f.taken += got;
    return 0;
}

int fake_read(host_fd fd, unsigned char* buffer, std::size_t size, std::size_t& got) {
    const std::string file = name_of(fd);
    if (const int err = before_call(host_call::read, file); err != 0) return err;
    if (is_memory_fd(fd))
        return after_call(host_call::read, file, read_memory(fd, buffer, size, got));
    return after_call(host_call::read, file, real.read(fd, buffer, size, got));
}

// How many of size bytes the file may still take under its full disk;
// size when it has none.
std::size_t room_under_limit(host_fd fd, const std::string& file, std::size_t size) {
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    // The count comes first because indexing the map with an unknown descriptor would add an entry
    // for it.
    const std::size_t written = s.files.count(fd) > 0 ? s.files[fd].written : 0;
    // The smallest room of all matching limits counts. With a limit of 10 and 8 bytes written, a
    // write of 5 is cut to 2; after that the room is 0.
    for (const disk_limit& limit : s.limits)
        if (names(limit.file, file))
            size = std::min(size, limit.bytes > written ? limit.bytes - written : 0);
    return size;
}

int fake_write(host_fd fd, const unsigned char* bytes, std::size_t size, std::size_t& wrote) {
    const std::string file = name_of(fd);
    if (const int err = before_call(host_call::write, file); err != 0) return err;
    const std::size_t allowed = room_under_limit(fd, file, size);
    // A write that partly fits goes through short, and the caller meets ENOSPC when it writes the
    // rest. An empty write is let through even on a full disk. This return bypasses after_call, so
    // it does not move the countdown of after_host_calls.
    if (allowed == 0 && size > 0) return ENOSPC;
    int err = 0;
    if (is_memory_fd(fd)) {
        std::string* sink = nullptr;
        {
            fake_state& s = fake();
            std::lock_guard<std::mutex> guard(s.lock);
            auto it = s.files.find(fd);
            if (it != s.files.end()) sink = it->second.sink;
        }
        if (sink == nullptr) return EBADF;
        sink->append(reinterpret_cast<const char*>(bytes), allowed);
        wrote = allowed;
    } else {
        err = real.write(fd, bytes, allowed, wrote);
    }
    // Adds what was really taken, which a real write may make less than allowed. It comes before
    // after_call, so an action that writes to the same file finds the limit up to date.
    if (err == 0) {
        fake_state& s = fake();
        std::lock_guard<std::mutex> guard(s.lock);
        if (auto it = s.files.find(fd); it != s.files.end()) it->second.written += wrote;
    }
    return after_call(host_call::write, file, err);
}

// For a memory file this and the calls below that change or flush a descriptor do nothing and
// succeed, but rules, counts and actions apply as for a real file.
int fake_sync(host_fd fd) {
    const std::string file = name_of(fd);
    if (const int err = before_call(host_call::sync, file); err != 0) return err;
    return after_call(host_call::sync, file, is_memory_fd(fd) ? 0 : real.sync(fd));
}

int fake_sync_data(host_fd fd) {
    const std::string file = name_of(fd);
    if (const int err = before_call(host_call::sync_data, file); err != 0) return err;
    return after_call(host_call::sync_data, file, is_memory_fd(fd) ? 0 : real.sync_data(fd));
}

int fake_set_owner(host_fd fd, std::uint32_t owner, std::uint32_t group) {
    const std::string file = name_of(fd);
    {
        // Recorded before before_call, so owner_requests also shows a request that a rule makes
        // fail.
        fake_state& s = fake();
        std::lock_guard<std::mutex> guard(s.lock);
        s.owner_calls.push_back({file, {owner, group}});
    }
    if (const int err = before_call(host_call::set_owner, file); err != 0) return err;
    return after_call(host_call::set_owner, file,
                      is_memory_fd(fd) ? 0 : real.set_owner(fd, owner, group));
}

int fake_set_mode(host_fd fd, std::uint32_t mode) {
    const std::string file = name_of(fd);
    if (const int err = before_call(host_call::set_mode, file); err != 0) return err;
    return after_call(host_call::set_mode, file, is_memory_fd(fd) ? 0 : real.set_mode(fd, mode));
}

// The file is the one at `to`, which receives the attributes.
int fake_copy_attributes(host_fd from, host_fd to) {
    const std::string file = name_of(to);
    if (const int err = before_call(host_call::copy_attributes, file); err != 0) return err;
    // One memory end is enough to skip the real call, since the host does not know that
    // descriptor.
    const bool memory = is_memory_fd(from) || is_memory_fd(to);
    return after_call(host_call::copy_attributes, file,
                      memory ? 0 : real.copy_attributes(from, to));
}

int fake_lock(host_fd fd, bool wait) {
    const std::string file = name_of(fd);
    if (const int err = before_call(host_call::lock, file); err != 0) return err;
    return after_call(host_call::lock, file, real.lock(fd, wait));
}

// The file is "": a test fails every call of it.
int fake_process_user(std::uint32_t& user) {
    if (const int err = before_call(host_call::process_user, ""); err != 0) return err;
    return after_call(host_call::process_user, "", real.process_user(user));
}

// The static initialiser runs once, so further calls change nothing. The functions below call it
// as well, which covers a call made from another file's initialiser before installed_at_start is
// set. The end_process entry is left to set_exit_hook.
void install() {
    static const bool installed = [] {
        host_calls.stat = fake_stat;
        host_calls.lstat = fake_lstat;
        host_calls.list_directory = fake_list_directory;
        host_calls.unlink = fake_unlink;
        host_calls.link = fake_link;
        host_calls.rename_exclusive = fake_rename_exclusive;
        host_calls.rename_replace = fake_rename_replace;
        host_calls.rename_exchange = fake_rename_exchange;
        host_calls.open_read = fake_open_read;
        host_calls.make_blocking = fake_make_blocking;
        host_calls.create_new = fake_create_new;
        host_calls.open_directory = fake_open_directory;
        host_calls.close = fake_close;
        host_calls.fstat = fake_fstat;
        host_calls.read = fake_read;
        host_calls.write = fake_write;
        host_calls.sync = fake_sync;
        host_calls.sync_data = fake_sync_data;
        host_calls.set_owner = fake_set_owner;
        host_calls.set_mode = fake_set_mode;
        host_calls.copy_attributes = fake_copy_attributes;
        host_calls.lock = fake_lock;
        host_calls.process_user = fake_process_user;
        return true;
    }();
    (void)installed;
}

// In place from the start of the program that links the fake, so that it
// knows the name of every file opened.
const bool installed_at_start = (install(), true);

} // namespace

// ---- Failures, slow calls, actions, counts ------------------------------------

void fail_host_call(host_call call, std::string_view file, int error, int after) {
    install();
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    s.failures.push_back({call, std::string(file), error, after});
}

// The limit is not used up when it is reached: it holds for each matching descriptor until
// clear_host_failures. With bytes 0 the first write that is not empty fails.
void fill_disk_at(std::string_view file, std::size_t bytes) {
    install();
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    s.limits.push_back({std::string(file), bytes});
}

void slow_host_call(host_call call, std::string_view file, std::chrono::milliseconds delay) {
    install();
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    s.slow.push_back({call, std::string(file), delay});
}

void after_host_call(host_call call, std::string_view file, void (*action)()) {
    install();
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    s.actions.push_back({call, std::string(file), action});
}

// Counts calls of every kind on any file, from the next one to reach after_call. A second request
// replaces the first, and a count of 0 calls it off.
void after_host_calls(int count, void (*action)()) {
    install();
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    s.calls_until_action = count;
    s.action_after_calls = action;
}

// The calls since the last clear_host_failures, failed ones included. An empty file adds up the
// calls on all files.
int host_calls_made(host_call call, std::string_view file) {
    install();
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    int made = 0;
    for (const call_count& c : s.counts)
        if (c.call == call && names(std::string(file), c.file)) made += c.count;
    return made;
}

// In the order the requests were made; an empty file gives those for all files.
std::vector<owner_request> owner_requests(std::string_view file) {
    install();
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    std::vector<owner_request> requests;
    for (const owner_call& c : s.owner_calls)
        if (names(std::string(file), c.file)) requests.push_back(c.request);
    return requests;
}

// Zero means that every failure asked for has happened. A rule whose call was not made, or not
// often enough to use up its after, is still counted here.
std::size_t host_failures_waiting() {
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.failures.size();
}

// Open descriptors keep their names and their written counts, so a limit set afterwards also
// counts what such a descriptor wrote before.
void clear_host_failures() {
    install();
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    s.failures.clear();
    s.limits.clear();
    s.slow.clear();
    s.actions.clear();
    s.counts.clear();
    s.owner_calls.clear();
    s.calls_until_action = 0;
    s.action_after_calls = nullptr;
}

// ---- Memory files -------------------------------------------------------------

void fake_source(std::string_view name, std::string_view bytes) {
    install();
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    static const unsigned char no_bytes = 0; // an empty view may hold no pointer
    const auto* data =
        bytes.empty() ? &no_bytes : reinterpret_cast<const unsigned char*>(bytes.data());
    // Each registration takes a new inode, so giving a name new bytes makes it look like a
    // different file to stat.
    s.sources[std::string(name)] = {data, bytes.size(), s.next_inode++};
}

void fake_sink(std::string_view name, std::string& bytes) {
    install();
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    // Keeps the address of the caller's string, which must stay alive and in place until
    // clear_fake_files and until no open descriptor writes to it.
    s.sinks[std::string(name)] = &bytes;
}

// Close the memory files first: their descriptors point into the sources removed here. The
// descriptor numbers and inodes go on from where they were.
void clear_fake_files() {
    fake_state& s = fake();
    std::lock_guard<std::mutex> guard(s.lock);
    s.sources.clear();
    s.sinks.clear();
}

// ---- The end of the process ---------------------------------------------------

void set_exit_hook(exit_hook hook) {
    // Passing nullptr puts the default end of the process back. This sets the table entry directly
    // and does not depend on install.
    host_calls.end_process = hook != nullptr ? hook : host_call_defaults.end_process;
}
