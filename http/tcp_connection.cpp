#include "http/tcp_connection.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "http/anti_freeze.h"
#include "http/socket_exceptions.h"
#include "http/stack.h"
#include "http/tcp_connection_exceptions.h"

namespace pogoda {
namespace {

// A counted read sizes a memory target once, to its final size: growing it by copies costs
// more than the copying, as fresh memory is slow to touch. The count comes from the peer, so
// no more than this is reserved up front (a lying count cannot reserve gigabytes), and a
// reservation the system refuses is no failure: the target then grows as the data arrives.
constexpr int64_t kMaxPresize = 256 * 1024 * 1024;

void Presize(TStream& target, int64_t size) {
    if (auto* memory = dynamic_cast<TMemoryStream*>(&target)) {
        // A block that holds data already grows by half again at least, so that a body of
        // many chunks, each sized on its own, is not moved chunk by chunk.
        const int64_t capacity = memory->Capacity();
        try {
            memory->SetCapacity(std::min(std::max(size, capacity + capacity / 2),
                                         memory->Position() + kMaxPresize));
        } catch (const EOutOfMemory&) {
            // Left to grow as the data arrives.
        }
    } else {
        const int64_t position = target.Position();
        target.SetSize(size);
        target.SetPosition(position);
    }
}

// The most one receive straight into a body's memory asks for. A receive takes no more than
// the peer has queued, and large ones mean few waits and calls (4 MiB took a fifth less CPU
// than 256 KiB on a 256 MiB loopback body).
constexpr int32_t kMaxInPlaceReceive = 4 * 1024 * 1024;

// A plain memory stream is received into in place; any other stream (one with a ceiling, one
// that sees its writes) gets its bytes through Write.
TMemoryStream* InPlaceTarget(TStream& target) {
    return typeid(target) == typeid(TMemoryStream) ? static_cast<TMemoryStream*>(&target) : nullptr;
}

int32_t BlockSize(int32_t setting) {
    return setting > 0 ? setting : TNetTCPConnection::kDefaultBufferSize;
}

uint32_t SwapBytes(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

}  // namespace

TNetTCPConnection::TIOHandlerInUse::TIOHandlerInUse(TNetTCPConnection& connection)
    : m_connection(connection) {
    ++m_connection.m_ioHandlerUses;
}

TNetTCPConnection::TIOHandlerInUse::~TIOHandlerInUse() {
    if (--m_connection.m_ioHandlerUses == 0) m_connection.m_retiredIOHandler.reset();
}

TNetTCPConnection::TNetTCPConnection(TComponent* owner) : TNetComponent(owner) {
    m_inputBuffer.RemovedNotify = [this](TNetSimpleBuffer*, int32_t n) { WorkProgress(wmRead, n); };
}

TNetTCPConnection::~TNetTCPConnection() {
    try {
        CloseTransport();
    } catch (...) {
        // Closing a socket does not fail; nothing may escape a destructor.
    }
    if (m_ioHandler != nullptr && !OwnsIOHandler()) m_ioHandler->RemoveFreeNotification(this);
}

void TNetTCPConnection::SetIOHandler(TNetIOHandler* handler) {
    if (m_ioHandler != nullptr && !OwnsIOHandler()) m_ioHandler->RemoveFreeNotification(this);
    m_ownedIOHandler.reset();
    m_ioHandler = handler;
    if (handler != nullptr) handler->FreeNotification(this);
}

void TNetTCPConnection::Notification(TComponent* component, TOperation operation) {
    TNetComponent::Notification(component, operation);
    if (operation == opRemove && component == m_ioHandler) m_ioHandler = nullptr;
}

TNetIOHandler* TNetTCPConnection::CreateOwnedIOHandler() {
    SetIOHandler(nullptr);
    m_ownedIOHandler = std::make_unique<TNetIOHandlerSocket>(nullptr);
    m_ioHandler = m_ownedIOHandler.get();
    return m_ioHandler;
}

bool TNetTCPConnection::IsConnected() {
    CheckPeerClosed(false, false);
    return m_ioHandler != nullptr && m_ioHandler->HasOpenSocket();
}

void TNetTCPConnection::CheckPeerClosed(bool raiseIfClosed, bool ignoreBuffer) {
    bool closed = false;
    if (PeerClosed || m_ioHandler == nullptr) {
        if (m_ioHandler != nullptr) {
            closed = true;
            if (m_ioHandler->HasOpenSocket()) {
                CloseTransport();
                ReportStatus(hsDisconnected);
                NotifyDisconnected();
            }
        }
    } else {
        closed = !m_ioHandler->HasOpenSocket();
    }
    if (closed && (m_inputBuffer.UnreadSize() == 0 || ignoreBuffer) && raiseIfClosed) {
        throw ENetConnClosedGracefully(messages::kConnClosedGracefully);
    }
}

void TNetTCPConnection::PollPeerClosed(bool raiseIfClosed) {
    // A look without waiting sees a close that has arrived as well as a 1 ms wait does, and
    // a 1 ms wait costs a whole millisecond (on Windows a timer tick) per request on a kept
    // connection, most of a small GET's time.
    FillInputBuffer(raiseIfClosed, 0, false);
}

int TNetTCPConnection::FillInputBuffer(bool raiseIfClosed, int timeout, bool raiseOnTimeout) {
    return ReceiveRun(raiseIfClosed, timeout, raiseOnTimeout, nullptr, 0, 0);
}

int TNetTCPConnection::ReceiveRun(bool raiseIfClosed, int timeout, bool raiseOnTimeout,
                                  TMemoryStream* inPlace, int32_t held, int32_t room) {
    if (timeout == kUseReadTimeout) timeout = ReadTimeout == 0 ? kNoTimeout : ReadTimeout;
    // Bytes held in place count as buffered: a close does not raise while they wait.
    const bool raiseIfDrained = raiseIfClosed && held == 0;
    CheckPeerClosed(raiseIfDrained, false);
    if (!IsConnected()) {
        if (raiseIfClosed) throw ENetNotConnected(messages::kNotConnected);
        return 0;
    }
    const TIOHandlerInUse inUse(*this);
    int r = 0;
    do {
        if (!m_ioHandler->WaitReadable(timeout)) {
            if (raiseOnTimeout) throw ENetReadTimeout(messages::kReadTimeout);
            return -1;
        }
        // A handler run by the anti-freeze during the wait may have closed the connection.
        uint8_t* data = nullptr;
        if (m_ioHandler == nullptr) {
            if (raiseIfClosed) throw ENetNotConnected(messages::kNotConnected);
            r = 0;
        } else {
            // Where the bytes land is asked only now: a handler served during the wait may
            // have moved the buffer's memory.
            if (inPlace != nullptr) {
                data = inPlace->WriteRoom(int64_t{held} + room) + held;
            } else {
                room = BlockSize(RecvBufferSize);
                data = m_inputBuffer.AppendRoom(room);
            }
            r = m_ioHandler->Receive(data, room);
        }
        PeerClosed = r == 0;
        if (r == -1) {
            GStack->CheckSocketResult(r, {kErrShutdown, kErrConnectionAborted});
            r = 0;
            CloseTransport();
            if (m_inputBuffer.UnreadSize() == 0 && held == 0) {
                GStack->RaiseSocketFailure(GStack->LastSocketError);
            }
        }
        if (r > 0) {
            if (ASCIIFilter) {
                for (int i = 0; i < r; ++i) data[i] &= 0x7F;
            }
            if (inPlace == nullptr) m_inputBuffer.Appended(r);
        }
        CheckPeerClosed(raiseIfDrained, false);
    } while (r == 0 && IsConnected());
    return r;
}

void TNetTCPConnection::ReadExact(void* buffer, int32_t n) {
    if (n <= 0) return;
    while (m_inputBuffer.UnreadSize() < n) {
        FillInputBuffer(true, kUseReadTimeout, true);
        CheckPeerClosed(true, true);
    }
    std::memcpy(buffer, m_inputBuffer.UnreadData(), static_cast<size_t>(n));
    m_inputBuffer.RemoveFront(n);
}

std::string TNetTCPConnection::ReadLine(const std::string& terminatorIn, int timeout,
                                        int32_t maxLength) {
    if (maxLength == -1) maxLength = MaxLineLength;
    const std::string terminator = terminatorIn.empty() ? std::string("\n") : terminatorIn;
    LineSplit = false;
    LineReadEmpty = false;
    int64_t found = 0;  // 1-based position of the terminator in the unread data, 0: none
    int64_t scanned = 0;
    for (;;) {
        const int64_t n = m_inputBuffer.UnreadSize();
        if (n > 0 && found == 0) {
            // Resume where the last search ended; step back so a terminator split across two
            // fills is still found.
            const int64_t from = std::max<int64_t>(0, scanned - int64_t(terminator.size()) + 1);
            const std::string_view data(reinterpret_cast<const char*>(m_inputBuffer.UnreadData()),
                                        static_cast<size_t>(n));
            const size_t at = data.find(terminator, static_cast<size_t>(from));
            found = at == std::string_view::npos ? 0 : int64_t(at) + 1;
            scanned = n;
        }
        if ((maxLength != 0 && found - 1 > maxLength) ||
            (found == 0 && maxLength != 0 && scanned > maxLength)) {
            if (MaxLineAction == maException) {
                throw ENetReadLnMaxLineLengthExceeded(messages::kMaxLineLengthExceeded);
            }
            LineSplit = true;
            return m_inputBuffer.ExtractText(maxLength);
        }
        if (found == 0) {
            CheckPeerClosed(true, true);
            const int r = FillInputBuffer(true, timeout, timeout == kUseReadTimeout);
            if (r == 0) {
                LineReadEmpty = true;
                return std::string();
            }
            continue;
        }
        std::string line =
            m_inputBuffer.ExtractText(static_cast<int32_t>(found - 1 + int64_t(terminator.size())));
        line.resize(line.size() - terminator.size());
        if (terminator == "\n" && !line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
}

void TNetTCPConnection::ReadToStream(TStream& target, int32_t count, bool untilClose) {
    if (count == -1 && !untilClose) count = ReadInt32(true);
    if (count >= 0) Presize(target, target.Position() + count);
    // Trims a pre-sized target to what was written, also after a failure.
    struct Trim {
        TStream& target;
        ~Trim() {
            try {
                if (target.Size() > target.Position()) target.SetSize(target.Position());
            } catch (...) {
            }
        }
    } trim{target};
    int32_t remaining = untilClose ? std::numeric_limits<int32_t>::max() : std::max(count, 0);
    TNetWorkScope run(*this, wmRead, untilClose ? 0 : remaining);
    const int32_t buffered = std::min(m_inputBuffer.UnreadSize(), remaining);
    if (buffered > 0) {
        target.WriteBuffer(m_inputBuffer.UnreadData(), buffered);
        m_inputBuffer.RemoveFront(buffered);
        remaining -= buffered;
    }
    const int32_t block = std::min(remaining, BlockSize(RecvBufferSize));
    if (TMemoryStream* memory = InPlaceTarget(target)) {
        ReadInPlace(*memory, remaining, block, untilClose);
        return;
    }
    std::vector<uint8_t> blockBuffer(static_cast<size_t>(std::max(block, 0)));
    while (remaining > 0 && IsConnected()) {
        int32_t n = std::min(remaining, block);
        try {
            ReadExact(blockBuffer.data(), n);
        } catch (const ENetConnClosedGracefully&) {
            if (!untilClose) throw;
            n = std::min(m_inputBuffer.UnreadSize(), n);
            std::memcpy(blockBuffer.data(), m_inputBuffer.UnreadData(), static_cast<size_t>(n));
            m_inputBuffer.Clear();
        }
        if (n > 0) {
            target.WriteBuffer(blockBuffer.data(), n);
            remaining -= n;
        }
    }
}

void TNetTCPConnection::ReadInPlace(TMemoryStream& target, int32_t remaining, int32_t block,
                                    bool untilClose) {
    int32_t held = 0;  // received past the target's position, not yet taken in
    while (remaining > 0 && IsConnected()) {
        try {
            // As ReadExact, the bytes held in the target's memory instead of the buffer.
            while (held < std::min(remaining, block)) {
                // As much as the memory already reserved holds, at least a block, never
                // past the end of the count.
                const int64_t spare = target.Capacity() - target.Position() - held;
                const auto room = static_cast<int32_t>(std::min<int64_t>(
                    remaining - held,
                    std::max<int64_t>(block, std::min<int64_t>(spare, kMaxInPlaceReceive))));
                const int r = ReceiveRun(true, kUseReadTimeout, true, &target, held, room);
                if (r > 0) held += r;
                CheckPeerClosed(true, true);
            }
        } catch (const ENetConnClosedGracefully&) {
            if (!untilClose) throw;
            // The bytes after the last whole block are kept without a report.
            target.Wrote(held);
            remaining -= std::exchange(held, 0);
            continue;
        }
        // Whole blocks are taken in and reported one by one, as reads through the input
        // buffer report them.
        for (int32_t n = std::min(remaining, block); n > 0 && held >= n;
             n = std::min(remaining, block)) {
            WorkProgress(wmRead, n);
            target.Wrote(n);
            held -= n;
            remaining -= n;
        }
    }
}

int32_t TNetTCPConnection::ReadInt32(bool convert) {
    uint32_t v = 0;
    ReadExact(&v, 4);
    if (convert && std::endian::native == std::endian::little) v = SwapBytes(v);
    return static_cast<int32_t>(v);
}

void TNetTCPConnection::WriteBytes(const void* buffer, int32_t n, bool now) {
    if (n <= 0) return;
    CheckPeerClosed(true, true);
    if (!IsConnected()) throw ENetNotConnected(messages::kNotConnected);
    if (m_writeBatch && !now) {
        m_writeBatch->Seek(0, soEnd);
        m_writeBatch->WriteBuffer(buffer, n);
        if (m_writeBatchThreshold > 0 && m_writeBatch->Size() >= m_writeBatchThreshold) {
            FlushWriteBatch(m_writeBatchThreshold);
        }
        return;
    }
    const std::vector<uint8_t> copy(static_cast<const uint8_t*>(buffer),
                                    static_cast<const uint8_t*>(buffer) + n);
    const TIOHandlerInUse inUse(*this);
    for (int32_t pos = 0; pos < n;) {
        if (m_ioHandler == nullptr) throw ENetNotConnected(messages::kNotConnected);
        const int s = m_ioHandler->Send(copy.data() + pos, n - pos);
        TNetAntiFreezeBase::AntiFreezeStep(false, false);
        PeerClosed = s == 0;
        CheckPeerClosed(true, false);
        if (s == -1) {
            GStack->CheckSocketResult(s,
                                      {kErrShutdown, kErrConnectionAborted, kErrConnectionReset});
            CloseTransport();
            // The send's own code: the platform's last code after the close is the close's
            // (a shutdown of a reset socket says "not connected"), which hides the reason.
            GStack->RaiseSocketFailure(GStack->LastSocketError);
        }
        WorkProgress(wmWrite, s);
        pos += s;
    }
}

void TNetTCPConnection::WriteText(const std::string& text) {
    if (!text.empty()) WriteBytes(text.data(), static_cast<int32_t>(text.size()), false);
}

void TNetTCPConnection::WriteLine(const std::string& text) { WriteText(text + "\r\n"); }

void TNetTCPConnection::BeginWriteBatch(int32_t threshold) {
    m_writeBatch = std::make_unique<TNetSimpleBuffer>();
    m_writeBatchThreshold = threshold;
}

void TNetTCPConnection::EndWriteBatch() {
    // The batch goes away also when the send fails.
    struct Free {
        std::unique_ptr<TNetSimpleBuffer>& batch;
        ~Free() { batch.reset(); }
    } free{m_writeBatch};
    FlushWriteBatch(-1);
}

void TNetTCPConnection::FlushWriteBatch(int32_t count) {
    if (!m_writeBatch || m_writeBatch->Size() == 0) return;
    const auto size = static_cast<int32_t>(m_writeBatch->Size());
    if (count != -1 && size >= count) {
        WriteBytes(m_writeBatch->Memory(), count, true);
        m_writeBatch->RemoveFront(count);
    } else {
        WriteBytes(m_writeBatch->Memory(), size, true);
        m_writeBatch->Clear();
    }
}

void TNetTCPConnection::DiscardWriteBatch() {
    if (m_writeBatch) m_writeBatch->Clear();
}

void TNetTCPConnection::WriteFromStream(TStream& source, bool fromStart, int32_t size,
                                        bool prefixLength) {
    if (fromStart) source.SetPosition(0);
    const int64_t end = size == 0 ? source.Size() : source.Position() + size;
    const int64_t total = end - source.Position();
    if (total > std::numeric_limits<int32_t>::max()) {
        throw ENetException("Stream too large to send.");
    }
    if (prefixLength) WriteInt32(static_cast<int32_t>(total), true);
    TNetWorkScope run(*this, wmWrite, static_cast<int32_t>(total));
    const int32_t blockSize = BlockSize(SendBufferSize);
    std::vector<uint8_t> block(static_cast<size_t>(blockSize));
    for (;;) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(end - source.Position(), blockSize));
        if (n <= 0) break;
        const auto got = static_cast<int32_t>(source.Read(block.data(), n));
        if (got == 0) throw ENetNoDataToRead(messages::kNoDataToRead);
        WriteBytes(block.data(), got, false);
    }
}

void TNetTCPConnection::WriteInt32(int32_t value, bool convert) {
    auto v = static_cast<uint32_t>(value);
    if (convert && std::endian::native == std::endian::little) v = SwapBytes(v);
    WriteBytes(&v, 4, false);
}

void TNetTCPConnection::Disconnect() {
    ReportStatus(hsDisconnecting);
    CloseTransport();
    if (OwnsIOHandler()) {
        if (m_ioHandlerUses > 0) {
            m_retiredIOHandler = std::move(m_ownedIOHandler);
        } else {
            m_ownedIOHandler.reset();
        }
        m_ioHandler = nullptr;
    }
    NotifyDisconnected();
    ReportStatus(hsDisconnected);
}

void TNetTCPConnection::CloseTransport() {
    if (m_ioHandler == nullptr) return;
    PeerClosed = true;
    m_ioHandler->Close();
}

void TNetTCPConnection::ResetConnectionState() {
    m_inputBuffer.Clear();
    PeerClosed = false;
}

void TNetTCPConnection::NotifyDisconnected() { OnDisconnected(this); }

void TNetTCPClient::Connect(int32_t timeout) {
    if (IOHandler() == nullptr) {
        CreateOwnedIOHandler()->OnStatus = OnStatus;
    } else if (IOHandler()->HasOpenSocket()) {
        throw ENetAlreadyConnected(messages::kAlreadyConnected);
    }
    const TIOHandlerInUse inUse(*this);
    try {
        IOHandler()->Open();
        ResetConnectionState();
        IOHandler()->ConnectTo(m_host, m_port, BoundIP, BoundPort, BoundPortMin, BoundPortMax,
                               timeout);
        ReportStatus(hsConnected, m_host);
        NotifyConnected();
    } catch (...) {
        CloseTransport();
        throw;
    }
}

}  // namespace pogoda
