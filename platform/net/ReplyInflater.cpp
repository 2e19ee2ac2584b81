#include "platform/net/ReplyInflater.h"

namespace platform {

ReplyInflater::ReplyInflater() : piece_(new unsigned char[kPieceSize]) {
    // 15 window bits, plus 32: a gzip or a zlib header, told apart by zlib.
    ready_ = inflateInit2(&stream_, MAX_WBITS + 32) == Z_OK;
}

ReplyInflater::~ReplyInflater() {
    if (ready_) inflateEnd(&stream_);
}

bool ReplyInflater::reset() {
    ended_ = failed_ = false;
    error_.clear();
    // The window stays allocated; only what it holds is forgotten.
    if (ready_ && inflateReset(&stream_) != Z_OK) {
        inflateEnd(&stream_);
        ready_ = false;
    }
    return ready_;
}

std::unique_ptr<ReplyInflater> InflaterPool::take() {
    std::unique_ptr<ReplyInflater> inflater;
    if (!idle_.empty()) {
        inflater = std::move(idle_.back());
        idle_.pop_back();
    } else {
        inflater = std::make_unique<ReplyInflater>();
    }
    return inflater->reset() ? std::move(inflater) : nullptr;
}

void InflaterPool::give(std::unique_ptr<ReplyInflater> inflater) {
    if (inflater && inflater->ready() && idle_.size() < mostKept_) idle_.push_back(std::move(inflater));
}

}  // namespace platform
