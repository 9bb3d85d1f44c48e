#include "servers/game/ws_session.h"

#include <algorithm>
#include <deque>
#include <string>

#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include "servers/game/ws_frames.h"
#include "servers/game/ws_handshake.h"

namespace nuvora::game_server {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Event = ws::FrameReader::Event;

// A write takes the small frames queued, up to this much together.
constexpr size_t kWriteChunk = 64 * 1024;
constexpr std::chrono::seconds kTlsGoodbye{1};

class WsSession final : public Session {
public:
    WsSession(tcp::socket socket, asio::ssl::context& tls, Hub& hub, uint64_t id, const SessionLimits& limits)
        : Session(id),
          stream_(std::move(socket), tls),
          hub_(hub),
          limits_(limits),
          timer_(stream_.get_executor()),
          reader_(true, limits.maxMessageBytes) {}

    void start() {
        started_ = lastHeard_ = Clock::now();
        watch();
        stream_.async_handshake(asio::ssl::stream_base::server, [self = me()](boost::system::error_code ec) {
            if (ec) return self->finish();  // not a TLS client we trust to talk to: nothing to report
            self->phase_ = Phase::Upgrade;
            self->readNext();
        });
    }

    void send(const Frame& frame) override {
        if (phase_ == Phase::Done || closing_) return;
        if (queuedBytes_ + frame->size() > limits_.maxQueuedBytes) return drop();
        queue(frame);
    }

    void close() override {
        if (phase_ == Phase::Done || closing_) return;
        if (phase_ != Phase::Open) return drop();  // no WebSocket yet to close
        closeWith(ws::closePayload(ws::kNormalClose));
    }

    void drop() override {
        if (phase_ == Phase::Done) return;
        boost::system::error_code ignored;
        stream_.lowest_layer().shutdown(tcp::socket::shutdown_both, ignored);
        finish();
    }

private:
    enum class Phase { Tls, Upgrade, Open, Done };

    std::shared_ptr<WsSession> me() { return std::static_pointer_cast<WsSession>(shared_from_this()); }

    void keyDeadlineGone() override { watch(); }

    // ---- reading ----

    void readNext() {
        stream_.async_read_some(asio::buffer(chunk_), [self = me()](boost::system::error_code ec, size_t n) {
            if (ec) return self->finish();
            self->lastHeard_ = Clock::now();
            self->pinged_ = false;
            self->take(std::string_view(self->chunk_, n));
            if (self->phase_ != Phase::Done && !self->readingDone_) self->readNext();
        });
    }

    void take(std::string_view bytes) {
        if (phase_ == Phase::Upgrade) return upgrade(bytes);
        reader_.feed(bytes);
        takeFrames();
    }

    void upgrade(std::string_view bytes) {
        head_.append(bytes);
        ws::Upgrade u = ws::answerUpgrade(head_);
        if (u.result == ws::Upgrade::NeedMore) return;
        queue(std::make_shared<const std::string>(std::move(u.answer)));
        if (u.result == ws::Upgrade::Refused) return endAfterWrites();
        phase_ = Phase::Open;
        reader_.feed(std::string_view(head_).substr(u.consumed));
        head_ = {};
        watch();
        hub_.opened(me());
        takeFrames();
    }

    void takeFrames() {
        while (phase_ == Phase::Open && !readingDone_) {
            std::optional<Event> e = reader_.next();
            if (!e) return;
            switch (e->kind) {
                case Event::Text:
                case Event::Binary:
                    // After our close, what still comes is not for the hub.
                    if (!closing_) hub_.received(me(), std::string(e->data), e->kind == Event::Binary);
                    break;
                case Event::Ping:
                    if (!closing_) queue(std::make_shared<const std::string>(ws::frame(ws::Opcode::Pong, e->data)));
                    break;
                case Event::Pong:
                    break;
                case Event::Close:
                    // Their close answers ours, or asks for an answer with their code.
                    if (!closing_)
                        closeWith(e->code == ws::kNoStatus ? std::string() : ws::closePayload(e->code));
                    endAfterWrites();
                    break;
                case Event::Failed:
                    if (!closing_) closeWith(ws::closePayload(e->code, e->why));
                    endAfterWrites();
                    break;
            }
        }
    }

    // ---- writing ----

    void queue(Frame frame) {
        queuedBytes_ += frame->size();
        outbox_.push_back(std::move(frame));
        writeNext();
    }

    void writeNext() {
        if (phase_ == Phase::Tls || phase_ == Phase::Done || !writing_.empty() || large_) return;
        if (outbox_.empty()) {
            if (ending_) shutDown();
            return;
        }
        // Small frames are copied together into one write; a large one goes out from its own
        // bytes.
        if (outbox_.front()->size() >= kWriteChunk) {
            large_ = std::move(outbox_.front());
        } else {
            while (!outbox_.empty() && writing_.size() + outbox_.front()->size() <= kWriteChunk) {
                writing_ += *outbox_.front();
                queuedBytes_ -= outbox_.front()->size();
                outbox_.pop_front();
            }
        }
        if (large_) {
            queuedBytes_ -= large_->size();
            outbox_.pop_front();
        }
        asio::async_write(stream_, asio::buffer(large_ ? *large_ : writing_),
                          [self = me()](boost::system::error_code ec, size_t) {
                              // A quiet connection keeps no buffer of its last burst.
                              if (self->outbox_.empty()) self->writing_ = std::string();
                              self->writing_.clear();
                              self->large_.reset();
                              if (ec) return self->finish();
                              self->writeNext();
                          });
    }

    // Our close frame goes last; the peer's close (or the deadline) ends the connection.
    void closeWith(const std::string& payload) {
        closing_ = true;
        closingSince_ = Clock::now();
        queue(std::make_shared<const std::string>(ws::frame(ws::Opcode::Close, payload)));
        watch();
    }

    // Nothing more is read; once what is queued has gone out, TLS says goodbye.
    void endAfterWrites() {
        readingDone_ = true;
        ending_ = true;
        if (!closing_) {
            closing_ = true;
            closingSince_ = Clock::now();
            watch();
        }
        writeNext();
    }

    void shutDown() {
        if (shuttingDown_) return;
        shuttingDown_ = true;
        shutDownSince_ = Clock::now();
        watch();
        stream_.async_shutdown([self = me()](boost::system::error_code) { self->finish(); });
    }

    // ---- deadlines: the handshakes, the key, silence, a close ----

    void watch() {
        if (phase_ == Phase::Done) return;
        const auto now = Clock::now();
        Clock::time_point due = Clock::time_point::max();
        bool pingDue = false;
        if (phase_ != Phase::Open) due = started_ + limits_.handshake;
        if (limits_.keyTimeout.count() > 0 && !keyAccepted()) due = std::min(due, started_ + limits_.keyTimeout);
        if (closing_) due = std::min(due, closingSince_ + limits_.handshake);
        // The WebSocket's goodbye is over: the TLS one does not wait long for the peer's half.
        if (shuttingDown_) due = std::min(due, shutDownSince_ + kTlsGoodbye);
        if (phase_ == Phase::Open && !closing_) {
            due = std::min(due, lastHeard_ + limits_.idle);
            if (!pinged_ && lastHeard_ + limits_.idle / 2 < due) {
                due = lastHeard_ + limits_.idle / 2;
                pingDue = true;
            }
        }
        if (now >= due) {
            if (!pingDue) return drop();
            pinged_ = true;
            queue(std::make_shared<const std::string>(ws::frame(ws::Opcode::Ping, "")));
            return watch();
        }
        timer_.expires_at(due);
        timer_.async_wait([self = me()](boost::system::error_code ec) {
            if (!ec) self->watch();
        });
    }

    void finish() {
        if (phase_ == Phase::Done) return;
        const bool wasOpen = phase_ == Phase::Open;
        phase_ = Phase::Done;
        timer_.cancel();
        boost::system::error_code ignored;
        stream_.lowest_layer().close(ignored);
        outbox_.clear();  // a write in flight keeps its own bytes until it ends
        // Later, so that a connection dropped while the hub sends to a table leaves the table as
        // it was for the rest of that sending.
        if (wasOpen) asio::post(stream_.get_executor(), [self = me()] { self->hub_.closed(self); });
    }

    asio::ssl::stream<tcp::socket> stream_;
    Hub& hub_;
    SessionLimits limits_;
    asio::steady_timer timer_;
    Phase phase_ = Phase::Tls;
    Clock::time_point started_, lastHeard_, closingSince_, shutDownSince_;
    bool pinged_ = false;       // a ping has gone since the client was last heard
    std::string head_;          // the upgrade request, until it is whole
    ws::FrameReader reader_;
    std::deque<Frame> outbox_;
    size_t queuedBytes_ = 0;    // of the outbox
    std::string writing_;       // the bytes of the write in flight: small frames together,
    Frame large_;               // or one large frame
    bool closing_ = false;      // our close frame is queued: nothing more goes, nothing more is heard
    bool readingDone_ = false;  // their close (or bytes we cannot read) came: nothing more is read
    bool ending_ = false;       // once the outbox is written, TLS closes
    bool shuttingDown_ = false;
    char chunk_[16384];
};

}  // namespace

void startSession(tcp::socket socket, asio::ssl::context& tls, Hub& hub, uint64_t id, const SessionLimits& limits) {
    std::make_shared<WsSession>(std::move(socket), tls, hub, id, limits)->start();
}

}  // namespace nuvora::game_server
