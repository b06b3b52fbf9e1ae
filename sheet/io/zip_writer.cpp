#include "sheet/io/zip_writer.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sheet/io/files.h"

namespace peltrix::sheet::io {

namespace {

constexpr std::uint64_t kZip32Limit = 0xFFFFFFFFull;
// Every part carries the same time stamp (1980-01-02 00:00), so the same
// model gives the same bytes.
constexpr std::uint16_t kDosTime = 0, kDosDate = (0 << 9) | (1 << 5) | 2;
constexpr std::uint16_t kUtf8Names = 0x0800;
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50, kEndRecordSignature = 0x06054b50;
// The end-of-central-directory record without a comment, as the writer closes a package.
constexpr std::size_t kEndRecordBytes = 22;

void put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The local header of a part as the writer writes it (deflated, no extra field).
std::string localHeader(std::string_view name, std::uint32_t crc, std::uint32_t compressedSize, std::uint32_t size) {
  std::string h;
  put32(h, kLocalHeaderSignature);
  put16(h, 20);
  put16(h, kUtf8Names);
  put16(h, 8);  // deflate
  put16(h, kDosTime);
  put16(h, kDosDate);
  put32(h, crc);
  put32(h, compressedSize);
  put32(h, size);
  put16(h, static_cast<std::uint16_t>(name.size()));
  put16(h, 0);
  h += name;
  return h;
}
// Where a local header holds the part's CRC and sizes: the bytes that differ
// from part to part of one name.
constexpr std::size_t kCrcAt = 14, kSizesEnd = 26;

// The most a text of `n` bytes takes deflated: igzip writes stored blocks where
// deflating would make it larger (5 bytes of header for each 65,535 bytes), after
// a block header it may have begun.
std::size_t deflatedBound(std::size_t n) { return n + 5 * (n / 65535 + 2) + ISAL_DEF_MAX_HDR_SIZE + 64; }

}  // namespace

// A compressing thread's igzip state: its level and the level's buffer (its hash
// tables), made once and used for every part the thread deflates.
struct ZipStreamWriter::Compressor {
  int level;
  std::size_t bufferSize;
  std::unique_ptr<std::uint8_t[]> buffer;
  explicit Compressor(int lvl)
      : level(lvl),
        bufferSize(lvl == 0   ? 0
                   : lvl == 1 ? ISAL_DEF_LVL1_DEFAULT
                   : lvl == 2 ? ISAL_DEF_LVL2_DEFAULT
                              : ISAL_DEF_LVL3_DEFAULT),
        buffer(bufferSize ? std::make_unique_for_overwrite<std::uint8_t[]>(bufferSize) : nullptr) {}
};

bool beginsWithPartWrittenHere(std::string_view head, std::string_view name) {
  const std::string expected = localHeader(name, 0, 0, 0);
  if (head.size() < expected.size()) return false;
  return head.substr(0, kCrcAt) == std::string_view(expected).substr(0, kCrcAt) &&
         head.substr(kSizesEnd, expected.size() - kSizesEnd) == std::string_view(expected).substr(kSizesEnd);
}

bool endsAsWholePackage(std::string_view tail) {
  std::string signature;
  put32(signature, kEndRecordSignature);
  return tail.size() >= kEndRecordBytes && tail.substr(tail.size() - kEndRecordBytes, signature.size()) == signature;
}

struct ZipStreamWriter::Piece {
  PieceWriter write;
  std::string compressed;              // deflate blocks, ending on a byte boundary
  std::uint32_t crc = 0;
  std::size_t size = 0;
  Failure error;  // of its writing or deflating, on a deflating thread: thrown by the writing thread
};

struct ZipStreamWriter::Entry {
  std::string name, data, compressed;
  std::vector<Piece> pieces;           // a part given in pieces (data and compressed unused)
  std::size_t piecesLeft = 0;
  std::size_t counted = 0;             // toward bytesInFlight_
  std::size_t pieceBytes = 0;          // toward pieceBytesInFlight_
  std::size_t pieceShare = 0;          // of pieceBytes, each piece's until it is deflated
  std::uint32_t crc = 0;
  std::size_t size = 0;
  bool done = false, failed = false;
};

ZipStreamWriter::ZipStreamWriter(Output out, std::string pathForErrors, ZipOptions options)
    : out_(std::move(out)), path_(std::move(pathForErrors)), options_(options) {
  options_.level = std::clamp(options_.level, 0, 3);
  unsigned n = options_.threads;
  if (n == 0) n = loopThreads(8);
  if (n <= 1) {
    inlineCompressor_ = std::make_unique<Compressor>(options_.level);
    return;
  }
  // No thread to be had: the parts are deflated on the writing thread.
  if (workers_.start(n, [this](unsigned) { worker(); }) == 0) inlineCompressor_ = std::make_unique<Compressor>(options_.level);
}

ZipStreamWriter::~ZipStreamWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  workAvailable_.notify_all();
  workers_.end();
}

// Deflates `text` into the thread's scratch buffer: the deflated bytes' count, 0 when
// they do not fit. `ends`: the text ends the stream (its last block the final one);
// otherwise the stream goes on, as a full flush leaves it (its last block not final,
// ending on a byte boundary; nothing after it reaches back into this text). (The
// scratch buffer is never cleared: only the pages the compressed bytes reach take memory.)
std::size_t ZipStreamWriter::deflateInto(std::string_view text, Compressor& c, Scratch& scratch, bool ends) {
  if (text.size() > UINT32_MAX) return 0;
  // Room for a quarter of the text first (the parts' text deflates to about a
  // ninth), for the most the deflated bytes can take only when that is short.
  const std::size_t bound = deflatedBound(text.size());
  for (std::size_t room : {std::min(bound, text.size() / 4 + 4096), bound}) {
    if (scratch.size < room) {
      scratch.bytes = std::make_unique_for_overwrite<char[]>(room);
      scratch.size = room;
    }
    // Every field of the stream from what is set here, none as the stack held it: the start
    // leaves some of them (the window below, the state's block marks and flags, which choose
    // between a stored and a coded block) to the caller. The state's buffers, which a
    // stateless deflate at these levels sets before it reads them, are left as they are.
    isal_zstream z;
    std::memset(&z, 0, offsetof(isal_zstream, internal_state) + offsetof(isal_zstate, buffer));
    isal_deflate_stateless_init(&z);
    // The window: the format's whole 32 KB (0). The stateless start leaves this field as
    // the memory held it, and a small number there shrinks the window: the bytes of a
    // save then differed from run to run, and compressed worse.
    z.hist_bits = 0;
    z.level = static_cast<std::uint32_t>(c.level);
    z.level_buf = c.buffer.get();
    z.level_buf_size = static_cast<std::uint32_t>(c.bufferSize);
    z.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<std::uint32_t>(text.size());
    z.end_of_stream = ends ? 1 : 0;
    z.flush = ends ? NO_FLUSH : FULL_FLUSH;
    z.next_out = reinterpret_cast<std::uint8_t*>(scratch.bytes.get());
    z.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(scratch.size, UINT32_MAX));
    const int r = isal_deflate_stateless(&z);
    if (r == COMP_OK) return z.total_out;
    if (r != STATELESS_OVERFLOW || scratch.size >= bound) break;
  }
  return 0;
}

// Deflates the part and keeps a copy of just the compressed bytes, so that no
// part-sized buffer is allocated per part.
void ZipStreamWriter::compress(Entry& e, Compressor& compressor, Scratch& scratch) {
  e.size = e.data.size();
  e.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, e.data.data(), e.data.size()));
  const std::size_t n = deflateInto(e.data, compressor, scratch, true);
  e.failed = n == 0;
  e.compressed.assign(scratch.bytes.get(), n);
  std::string().swap(e.data);
}

// Writes piece k of a part and deflates it whole: every piece but the last ends
// with a full flush (its last block not final, on a byte boundary), the last ends
// the stream. (Each piece starts afresh: its matches never reach back into the
// piece before, which costs a little size at the start of each piece.) A part of
// one piece is deflated whole, as a part given whole.
void ZipStreamWriter::compressPiece(Entry& e, std::size_t k, Compressor* compressor, Scratch& scratch) {
  Piece& p = e.pieces[k];
  const bool last = k + 1 == e.pieces.size();
  p.error.run([&] {
    std::string text = p.write();
    p.write = nullptr;  // (lets go of what the writer held)
    if (!compressor) throw FileError(path_, "cannot start the compression");
    if (e.pieces.size() == 1) {
      if (text.size() > kZip32Limit) throw FileError(path_, "the part " + e.name + " is too large for the file format (over 4 GB)");
      e.data = std::move(text);
      compress(e, *compressor, scratch);
      if (e.failed) throw FileError(path_, "cannot compress the part " + e.name);
      p.size = e.size;
      p.crc = e.crc;
      p.compressed = std::move(e.compressed);
      return;
    }
    if (text.size() > UINT_MAX) throw FileError(path_, "the part " + e.name + " is too large for the file format (over 4 GB)");
    p.size = text.size();
    p.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, text.data(), text.size()));
    const std::size_t n = deflateInto(text, *compressor, scratch, last);
    if (n == 0) throw FileError(path_, "cannot compress the part " + e.name);
    p.compressed.assign(scratch.bytes.get(), n);
  });
}

void ZipStreamWriter::worker() {
  std::unique_ptr<Compressor> c;
  try {
    c = std::make_unique<Compressor>(options_.level);
  } catch (const std::bad_alloc&) {
    // No room for the level's tables: the parts this thread takes fail the save.
  }
  Scratch scratch;
  constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
  for (;;) {
    Entry* e = nullptr;
    std::size_t piece = kWhole;
    bool wake = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      workAvailable_.wait(lock, [&] { return stopping_ || nextToCompress_ < queue_.size(); });
      if (stopping_) break;
      e = queue_[nextToCompress_].get();
      if (e->pieces.empty()) {
        ++nextToCompress_;
      } else {
        piece = nextPiece_++;
        if (nextPiece_ == e->pieces.size()) ++nextToCompress_, nextPiece_ = 0;
      }
    }
    if (piece != kWhole) compressPiece(*e, piece, c.get(), scratch);
    else if (c) compress(*e, *c, scratch);
    else e->failed = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (piece != kWhole && e->pieces.size() > 1) {
        // A piece deflated holds its deflated bytes only: the rest of its share of the
        // part's text no longer counts, so that a large part waiting for its last
        // pieces does not keep the parts after it from being added.
        const std::size_t held = e->pieces[piece].compressed.size();
        const std::size_t freed = e->pieceShare > held ? e->pieceShare - held : 0;
        e->pieceBytes -= freed;
        pieceBytesInFlight_ -= freed;
      }
      if (piece == kWhole || --e->piecesLeft == 0) e->done = true;
      // The writing thread is woken only when it can go on: woken for every piece (a
      // large workbook's save is thousands of them), it waited each time for a core
      // the compressing threads held, and took one from them for nothing.
      wake = writerWaiting_ && ((e->done && queue_.front().get() == e) || !writerMustWait());
    }
    if (wake) entryDone_.notify_one();
  }
}

void ZipStreamWriter::add(std::string name, std::string data) {
  if (finished_) throw FileError(path_, "the package is already complete");
  if (data.size() > kZip32Limit) throw FileError(path_, "the part " + name + " is too large for the file format (over 4 GB)");
  auto e = std::make_unique<Entry>();
  e->name = std::move(name);
  e->data = std::move(data);
  if (inlineCompressor_) {
    compress(*e, *inlineCompressor_, inlineScratch_);
    writeEntry(*e);
    return;
  }
  e->counted = e->data.size();
  queue(std::move(e));
}

void ZipStreamWriter::addPieces(std::string name, std::vector<PieceWriter> pieces, std::size_t bytes) {
  if (finished_) throw FileError(path_, "the package is already complete");
  if (pieces.empty()) return add(std::move(name), std::string());
  auto e = std::make_unique<Entry>();
  e->name = std::move(name);
  e->pieces.resize(pieces.size());
  for (std::size_t k = 0; k < pieces.size(); ++k) e->pieces[k].write = std::move(pieces[k]);
  e->piecesLeft = pieces.size();
  if (inlineCompressor_) {
    for (std::size_t k = 0; k < e->pieces.size(); ++k) compressPiece(*e, k, inlineCompressor_.get(), inlineScratch_);
    writeEntry(*e);
    return;
  }
  e->pieceBytes = bytes;
  e->pieceShare = bytes / pieces.size();
  queue(std::move(e));
}

void ZipStreamWriter::queue(std::unique_ptr<Entry> e) {
  // A part of one piece is work for one thread: waking them all for it (the sheets of a
  // large workbook are hundreds of such parts) cost the adding thread more than the rest.
  const bool onePiece = e->pieces.size() <= 1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bytesInFlight_ += e->counted;
    pieceBytesInFlight_ += e->pieceBytes;
    queue_.push_back(std::move(e));
  }
  if (onePiece) workAvailable_.notify_one();
  else workAvailable_.notify_all();
  writeReady(false);
}

bool ZipStreamWriter::writerMustWait() const {
  return writerWritesAll_ || bytesInFlight_ > options_.maxBytesInFlight ||
         pieceBytesInFlight_ > options_.maxPieceBytesInFlight;
}

// Writes the finished parts at the head of the queue; waits for the head
// while too much data is in flight (or for all of it when `all`).
void ZipStreamWriter::writeReady(bool all) {
  for (;;) {
    std::unique_ptr<Entry> head;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (queue_.empty()) return;
      writerWritesAll_ = all;
      if (!queue_.front()->done) {
        if (!writerMustWait()) return;
        writerWaiting_ = true;
        entryDone_.wait(lock, [&] { return queue_.front()->done || !writerMustWait(); });
        writerWaiting_ = false;
        if (!queue_.front()->done) return;
      }
      head = std::move(queue_.front());
      queue_.pop_front();
      --nextToCompress_;
      bytesInFlight_ -= head->counted;
      pieceBytesInFlight_ -= head->pieceBytes;
    }
    writeEntry(*head);
  }
}

void ZipStreamWriter::emit(std::string_view bytes) {
  out_(bytes);
  offset_ += bytes.size();
}

void ZipStreamWriter::writeEntry(Entry& e) {
  if (e.failed) throw FileError(path_, "cannot compress the part " + e.name);
  if (!e.pieces.empty()) {
    // The pieces joined: one deflate stream, its CRC-32 combined from theirs.
    std::uint64_t size = 0, compressed = 0;
    for (std::size_t k = 0; k < e.pieces.size(); ++k) {
      const Piece& p = e.pieces[k];
      p.error.rethrow();
      e.crc = k == 0 ? p.crc : static_cast<std::uint32_t>(crc32_combine(e.crc, p.crc, static_cast<z_off_t>(p.size)));
      size += p.size;
      compressed += p.compressed.size();
    }
    if (size > kZip32Limit || compressed > kZip32Limit)
      throw FileError(path_, "the part " + e.name + " is too large for the file format (over 4 GB)");
    e.size = static_cast<std::size_t>(size);
    writeHeader(e, static_cast<std::size_t>(compressed));
    for (Piece& p : e.pieces) {
      emit(p.compressed);
      std::string().swap(p.compressed);
    }
    return;
  }
  writeHeader(e, e.compressed.size());
  emit(e.compressed);
}

void ZipStreamWriter::writeHeader(Entry& e, std::size_t compressedSize) {
  if (offset_ > kZip32Limit || compressedSize > kZip32Limit || central_.size() >= 0xFFFF)
    throw FileError(path_, "the workbook is too large for the file format (over 4 GB or 65535 parts)");
  std::string h = localHeader(e.name, e.crc, static_cast<std::uint32_t>(compressedSize), static_cast<std::uint32_t>(e.size));
  CentralRecord r{e.name, e.crc, static_cast<std::uint32_t>(compressedSize), static_cast<std::uint32_t>(e.size),
                  static_cast<std::uint32_t>(offset_)};
  emit(h);
  central_.push_back(std::move(r));
}

void ZipStreamWriter::finish() {
  if (finished_) return;
  writeReady(true);
  std::string cd;
  for (const auto& r : central_) {
    put32(cd, 0x02014b50);
    put16(cd, 20);  // made by: MS-DOS, version 2.0
    put16(cd, 20);
    put16(cd, kUtf8Names);
    put16(cd, 8);
    put16(cd, kDosTime);
    put16(cd, kDosDate);
    put32(cd, r.crc);
    put32(cd, r.compressedSize);
    put32(cd, r.size);
    put16(cd, static_cast<std::uint16_t>(r.name.size()));
    put16(cd, 0);  // extra
    put16(cd, 0);  // comment
    put16(cd, 0);  // disk
    put16(cd, 0);  // internal attributes
    put32(cd, 0);  // external attributes
    put32(cd, r.offset);
    cd += r.name;
  }
  if (offset_ + cd.size() > kZip32Limit)
    throw FileError(path_, "the workbook is too large for the file format (over 4 GB)");
  std::uint32_t cdOffset = static_cast<std::uint32_t>(offset_);
  std::string end;
  put32(end, kEndRecordSignature);
  put16(end, 0);
  put16(end, 0);
  put16(end, static_cast<std::uint16_t>(central_.size()));
  put16(end, static_cast<std::uint16_t>(central_.size()));
  put32(end, static_cast<std::uint32_t>(cd.size()));
  put32(end, cdOffset);
  put16(end, 0);
  emit(cd);
  emit(end);
  finished_ = true;
}

}  // namespace peltrix::sheet::io
