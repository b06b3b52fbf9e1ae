// Writes a zip package as its parts arrive: each part is deflated on a small
// pool of threads (ISA-L's igzip) while the caller produces the next one, and
// written to the output in the order the parts were added. A large part given
// in pieces (addPieces) has its pieces written and deflated side by side on
// the same threads, each piece a run of deflate blocks ending on a byte
// boundary as a full flush ends them (the last piece ends the stream), so that
// the pieces joined are the part's one deflate stream; their CRC-32s are
// combined.
// Only a bounded amount of part data is held at a time, never the whole package.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/io/xlsx_parts.h"
#include "sheet/side_by_side.h"

namespace peltrix::sheet::io {

struct ZipOptions {
  int level = 1;                              // igzip's deflate level, 0 (fastest) .. 3 (smallest)
  unsigned threads = 0;                       // compressing threads; 0: one per core (at most 8), 1: none
  std::size_t maxBytesInFlight = 4u << 20;    // parts added but not yet written
  // Parts given in pieces, added but not yet written, as their texts were
  // estimated (only a piece being written holds its text; the others are
  // waiting to be written or held deflated).
  std::size_t maxPieceBytesInFlight = 16u << 20;
};

class ZipStreamWriter : public PartSink {
 public:
  using Output = std::function<void(std::string_view)>;
  // `out` receives the zip bytes in order; FileErrors name pathForErrors.
  ZipStreamWriter(Output out, std::string pathForErrors, ZipOptions options = {});
  ~ZipStreamWriter() override;
  ZipStreamWriter(const ZipStreamWriter&) = delete;
  ZipStreamWriter& operator=(const ZipStreamWriter&) = delete;

  // Queues a part; writes the parts that are ready. Throws FileError (a
  // failed output, a part beyond the format's 4 GB limits).
  void add(std::string name, std::string data) override;
  // Queues a part written in pieces by the compressing threads (by this
  // thread when there are none); `bytes` counts toward the data in flight
  // until the part is written. A piece that throws fails finish() (or a later
  // add) with its exception.
  void addPieces(std::string name, std::vector<PieceWriter> pieces, std::size_t bytes) override;
  // Writes every remaining part and the central directory.
  void finish();

 private:
  struct Entry;
  struct Piece;
  struct Compressor;
  struct Scratch {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };
  struct CentralRecord {
    std::string name;
    std::uint32_t crc, compressedSize, size, offset;
  };
  void worker();
  static std::size_t deflateInto(std::string_view text, Compressor& compressor, Scratch& scratch, bool ends);
  static void compress(Entry& e, Compressor& compressor, Scratch& scratch);
  void compressPiece(Entry& e, std::size_t k, Compressor* compressor, Scratch& scratch);
  void queue(std::unique_ptr<Entry> e);
  void writeReady(bool all);
  // Whether the writing thread waits for the head of the queue (with mutex_ held).
  bool writerMustWait() const;
  void writeEntry(Entry& e);
  void writeHeader(Entry& e, std::size_t compressedSize);
  void emit(std::string_view bytes);

  Output out_;
  std::string path_;
  ZipOptions options_;
  std::mutex mutex_;
  std::condition_variable workAvailable_, entryDone_;
  std::deque<std::unique_ptr<Entry>> queue_;   // added, not yet written, in order
  std::size_t nextToCompress_ = 0;             // index into queue_ of the next entry a worker takes
  std::size_t nextPiece_ = 0;                  // and its next piece
  std::size_t bytesInFlight_ = 0;
  std::size_t pieceBytesInFlight_ = 0;
  bool stopping_ = false;
  bool writerWaiting_ = false;                 // the writing thread waits on entryDone_
  bool writerWritesAll_ = false;               // and for every part (finish)
  Beside workers_;  // the deflating threads (none: inlineCompressor_)
  std::unique_ptr<Compressor> inlineCompressor_;  // threads == 1
  Scratch inlineScratch_;
  std::uint64_t offset_ = 0;
  std::vector<CentralRecord> central_;
  bool finished_ = false;
};

// Whether `head`, the first bytes of a file, begins as a package of this
// writer whose first part is `name`: the part's local header in every field
// the writer fixes (signature, version, flags, method, time stamp, the name
// and no extra field; its CRC and sizes aside).
bool beginsWithPartWrittenHere(std::string_view head, std::string_view name);
// Whether `tail`, the last bytes of a file, ends as the writer ends a whole
// package: with the end-of-central-directory record and no comment.
bool endsAsWholePackage(std::string_view tail);

}  // namespace peltrix::sheet::io
