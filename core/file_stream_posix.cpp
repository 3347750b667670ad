/*
 * Opens, reads, writes, seeks and resizes files through POSIX descriptors, which are kept in the
 * stream's integer handle. Read and Write loop until the whole count has moved or the system
 * reports end or failure, so a short count reaches ReadBuffer and WriteBuffer and becomes their
 * exception there. Opening failures raise exceptions carrying the system's error text.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/exceptions.h"
#include "core/streams.h"
#include "core/text.h"

namespace pogoda {
namespace {

int Fd(intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

// Share modes have no POSIX counterpart; files are opened without them.
TFileStream::TFileStream(const std::string& path, unsigned mode) : m_path(path) {
    int fd;
    if (mode == fmCreate) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) throw EFCreateError(Format(messages::kFCreateError, path, std::strerror(errno)));
    } else {
        // The two low mode bits pick the access: 0 read, 1 write, 2 read and write. The unused
        // value 3 falls back to read-only.
        static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR, O_RDONLY};
        fd = ::open(path.c_str(), kAccess[mode & 3] | O_CLOEXEC);
        if (fd < 0) throw EFOpenError(Format(messages::kFOpenError, path, std::strerror(errno)));
    }
    m_handle = fd;
}

TFileStream::~TFileStream() { ::close(Fd(m_handle)); }

int64_t TFileStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(Fd(m_handle), static_cast<char*>(buffer) + done,
                                 static_cast<size_t>(count - done));
        // A call interrupted by a signal is retried. A return of 0 (end of file) or an error ends
        // the loop with a short count.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(Fd(m_handle), static_cast<const char*>(buffer) + done,
                                  static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    return ::lseek(Fd(m_handle), offset, kWhence[origin]);
}

void TFileStream::SetSize(int64_t size) {
    if (::ftruncate(Fd(m_handle), size) != 0) throw EWriteError(messages::kWriteError);
    // ftruncate leaves the file offset alone, so a position past the new end is pulled back to it.
    if (Position() > size) Seek(size, soBeginning);
}

}  // namespace pogoda
