// The swap: the reformatted file takes the source's place, and the source is
// kept as file.in.
//
// At every moment of the swap the source's name holds either the file that
// was read or the written one, never nothing and never a third: the source
// first gets its second name (a hard link; a copy where the file system has
// no links), and only then does the written file take the source's name, in
// one step that replaces it. That step is an exchange of the two names where
// the host has one (Linux), so that the file it displaced can be looked at
// afterwards: when it is not the file the run read (an editor saved a new
// version meanwhile, another run swapped it first), the exchange is made
// again and nothing has changed. Without an exchange, the name is looked at
// right before a rename that replaces it.
//
// A step that fails undoes the steps before it: the folder is then as it was
// before the swap, with the written file under its own name. A process
// killed between two steps leaves the source's bytes under its own name and
// under the second name, or the written file there and the source under the
// second name: never a state in which the next run, which makes its file.out
// and file.in anew, would remove the only copy.
#include "platform/file_swap.h"

#include "host/host.h"
#include "platform/file_errors.h"
#include "platform/file_names.h"
#include "platform/open_files.h"

#include <cerrno>
#include <memory>

namespace {

// ---- Identities ----------------------------------------------------------------
//
// The source's entry is what its name is: the file the run read, or a
// symbolic link that leads to it (the swap then moves the link to file.in,
// as a rename would, and the file it leads to stays as it is; from another
// folder, file.in is a copy of that file instead). The file read must also be
// as it was when the run opened it: one written to in place meanwhile (an
// editor that saves into the same file) holds what the run did not read, or
// read only in part.

bool same_entry(const host_file_info& a, const host_file_info& b) {
    return a.device == b.device && a.inode == b.inode;
}

// The entry of the name (not following a link) when it is, or leads to, the
// variable's host file.
bool source_entry(const std::string& name, const text_file& file, host_file_info& entry) {
    if (host_calls.lstat(name.c_str(), entry) != 0) return false;
    if (unchanged_since_opened(entry, file)) return true;
    host_file_info target;
    return entry.kind == host_file_kind::link && host_calls.stat(name.c_str(), target) == 0 &&
           unchanged_since_opened(target, file);
}

// True when the name (not following a link) is that entry.
bool names_entry(const std::string& name, const host_file_info& entry) {
    host_file_info info;
    return host_calls.lstat(name.c_str(), info) == 0 && same_entry(info, entry);
}

int number_of(int err, const std::string& name) {
    return host_error_number(err, io_context::other, name);
}

// ---- The second name -----------------------------------------------------------

// In a folder with the sticky bit only the owner of a file (or of the
// folder) may take its name away: a swap there would be refused half-way, and
// its second name could then not be removed either. Refused before it starts.
bool name_may_not_be_replaced(const std::string& source) {
    std::uint32_t user = 0;
    host_file_info dir;
    host_file_info file;
    if (host_calls.process_user(user) != 0 || user == 0) return false;
    if (host_calls.stat(dir_for_open(dir_part(source)).c_str(), dir) != 0 ||
        host_calls.lstat(source.c_str(), file) != 0)
        return false;
    constexpr std::uint32_t sticky = 01000;
    return (dir.mode & sticky) != 0 && file.owner != user && dir.owner != user;
}

// Copies the file at fd into a new file of the name, with the source's
// permission bits and attributes, and makes it durable: 0 or the errno.
int copy_into(host_fd fd, const host_file_info& info, const std::string& name) {
    host_fd copy = -1;
    if (const int err = host_calls.create_new(name.c_str(), copy); err != 0) return err;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[file_buffer_size]);
    int err = 0;
    for (;;) {
        std::size_t got = 0;
        err = host_calls.read(fd, buffer.get(), file_buffer_size, got);
        if (err != 0 || got == 0) break;
        err = host_write_all(copy, buffer.get(), got);
        if (err != 0) break;
    }
    if (err == 0 && (err = host_calls.set_mode(copy, info.mode)) == ENOSYS) err = 0;
    if (err == 0) err = host_calls.copy_attributes(fd, copy);
    if (err == 0) err = host_calls.sync(copy);
    const int closed = host_calls.close(copy);
    if (err == 0) err = closed;
    if (err != 0) (void)host_calls.unlink(name.c_str());
    return err;
}

// The copy, for a file system without hard links: made from the file the run
// read, found again under its name. 0, an error number, or
// source_changed_error.
int copy_source(const text_file& read, const std::string& source, const std::string& keep) {
    host_fd fd = -1;
    if (const int err = host_calls.open_read(source.c_str(), fd); err != 0)
        return number_of(err, source);
    host_file_info info;
    int number = 0;
    if (host_calls.fstat(fd, info) != 0 || !unchanged_since_opened(info, read)) {
        number = source_changed_error;
    } else if (host_calls.make_blocking(fd) != 0) {
        number = 5;
    } else if (const int err = copy_into(fd, info, keep); err != 0) {
        number = host_error_number(err, io_context::write, keep);
    } else if (!unchanged_since_opened(fd, read)) {
        // Written to while it was copied: the copy may be of neither version.
        (void)host_calls.unlink(keep.c_str());
        number = source_changed_error;
    }
    (void)host_calls.close(fd);
    return number;
}

// A link that cannot be made on this file system, as opposed to one that
// failed: the copy is made instead.
bool links_unsupported(int err) {
    return err == EPERM || err == EOPNOTSUPP || err == ENOTSUP || err == EMLINK || err == ENOSYS;
}

// Gives the source the name keep: 0, an error number, or source_changed_error
// when the source's name no longer leads to the file read. `entry` is the
// source's entry as found.
int keep_source(const text_file& read, const std::string& source, const std::string& keep,
                host_file_info& entry) {
    if (!source_entry(source, read, entry)) return source_changed_error;
    if (name_may_not_be_replaced(source)) return 5;
    // A symbolic link in another folder than keep's would lead elsewhere from
    // there (its target may be relative to its own folder): keep gets the
    // file it leads to, copied.
    if (entry.kind == host_file_kind::link && dir_part(source) != dir_part(keep))
        return copy_source(read, source, keep);
    const int err = host_calls.link(source.c_str(), keep.c_str());
    if (err == 0) {
        if (names_entry(keep, entry)) return 0;
        (void)host_calls.unlink(keep.c_str()); // linked what took the name meanwhile
        return source_changed_error;
    }
    if (links_unsupported(err)) return copy_source(read, source, keep);
    return number_of(err, err == EEXIST ? keep : source);
}

// ---- Replacing the source's name ---------------------------------------------------

bool exchange_unsupported(int err) {
    return err == ENOSYS || err == EINVAL || err == EOPNOTSUPP || err == ENOTSUP;
}

// What replace_source returns when the file that had taken the source's name
// meanwhile could not be given back its name: the written file holds the
// source's name, and that other file the written file's old one.
constexpr int put_back_failed = -1;

// The written file takes the source's name: 0, an error number,
// source_changed_error with nothing changed, or put_back_failed.
int replace_source(const text_file& read, const host_file_info& entry, const std::string& written,
                   const std::string& source) {
    int err = host_calls.rename_exchange(written.c_str(), source.c_str());
    if (err == 0) {
        // The entry exchanged out must be the source's, and the file read
        // still as it was (not saved into since the second name was made).
        // A link moved out of another folder may lead elsewhere from here,
        // so only the link itself is looked at then.
        host_file_info out;
        const bool saved_into =
            entry.kind != host_file_kind::link &&
            (host_calls.lstat(written.c_str(), out) != 0 || !unchanged_since_opened(out, read));
        if (!names_entry(written, entry) || saved_into) {
            // Not the file read: it goes back to its name.
            if (host_calls.rename_exchange(written.c_str(), source.c_str()) != 0)
                return put_back_failed;
            return source_changed_error;
        }
        // The written file's old name now leads to the source, which its
        // second name keeps.
        (void)host_calls.unlink(written.c_str());
        return 0;
    }
    if (!exchange_unsupported(err)) return number_of(err, source);
    host_file_info now;
    if (!source_entry(source, read, now) || !same_entry(now, entry)) return source_changed_error;
    err = host_calls.rename_replace(written.c_str(), source.c_str());
    return err == 0 ? 0 : number_of(err, source);
}

} // namespace

bool file_still_named(const text_file& read) {
    host_file_info entry;
    return !read.host_name.empty() && source_entry(read.host_name, read, entry);
}

swap_step file_swap(text_file& read, text_file& written, std::string_view keep_name) {
    const std::string source = read.host_name;
    const std::string keep(keep_name.substr(0, file_name_limit));
    const std::string out = written.host_name;
    if (read.state != file_state::closed || written.state != file_state::closed || source.empty() ||
        out.empty()) {
        pending_error = 5;
        return swap_step::keep;
    }
    host_file_info entry;
    if (const int number = keep_source(read, source, keep, entry); number != 0) {
        pending_error = number;
        return number == source_changed_error ? swap_step::changed : swap_step::keep;
    }
    const int replaced = replace_source(read, entry, out, source);
    if (replaced != 0 && replaced != put_back_failed) {
        pending_error = replaced;
        // Undone: the second name goes again.
        const int undone = host_calls.unlink(keep.c_str());
        if (undone != 0) return swap_step::undo;
        return replaced == source_changed_error ? swap_step::changed : swap_step::replace;
    }
    // The file read is under keep and the written one under the source's
    // name: the swap is made, also when the file that had taken the name
    // could not be put back, and now has the written file's old name. The
    // second name is not taken away then: it is the only one of the file read.
    read.name = read.host_name = keep;
    written.name = written.host_name = source;
    const int synced = sync_directories(keep, source);
    if (replaced == put_back_failed) {
        pending_error = 5;
        return swap_step::crossed;
    }
    if (synced != 0) {
        pending_error = number_of(synced, source);
        return swap_step::sync;
    }
    return swap_step::done;
}
