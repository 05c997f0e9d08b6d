#pragma once
// Row storage of a DataSet: fixed-width rows of doubles with one discrete state each.
//
// The simulation's worker thread appends rows while the GUI thread reads rows
// 0 … Size()-1, without a lock:
//  - rows live in chunks of a fixed number of rows; a chunk is never moved or freed
//    while rows exist, so a row's address stays valid until Clear();
//  - the chunk table grows by publishing a larger copy; older tables stay alive until
//    Clear(), so a reader holding one still finds every chunk it lists;
//  - Size() is published (release) after the row and its discrete state are written,
//    and read with acquire, so a reader only ever sees complete rows.
// One thread may Append() while any number of threads call Size(), Row() and
// DiscState(). Clear() and SetWidth() must not run while anyone else reads or appends.
//
// Memory: 8 * width + 4 bytes per row inside a chunk, plus one table slot per chunk;
// one heap allocation per chunk, none per row.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kinovo {

class RowStorage {
public:
    RowStorage() = default;
    ~RowStorage();
    RowStorage(const RowStorage&) = delete;
    RowStorage& operator=(const RowStorage&) = delete;

    // Sets the number of values per row; throws std::logic_error while rows exist.
    // Memory kept by TruncateTo for the old width is freed.
    void SetWidth(int width);
    int Width() const { return width; }

    std::size_t Size() const noexcept { return count.load(std::memory_order_acquire); }

    // `index` must be below a value returned by Size().
    const double* Row(std::size_t index) const noexcept;
    int DiscState(std::size_t index) const noexcept;

    // Copies Width() values from `values`.
    void Append(const double* values, int discState);
    // Copies `first`, then Width() - 1 values from `rest`.
    void Append(double first, const double* rest, int discState);

    // Replaces the discrete state of an existing row. Not safe against concurrent readers
    // of that row: for rows just read from a file, before anyone else sees them.
    void SetDiscState(std::size_t index, int discState) noexcept;

    // Frees every row. Not safe against concurrent readers.
    void Clear();
    // Forgets the rows from `newSize` on, keeping their memory for later rows.
    // Not safe against concurrent readers.
    void TruncateTo(std::size_t newSize);

    // Heap bytes held for rows and chunk tables.
    std::size_t AllocatedBytes() const;
    std::size_t RowsPerChunk() const { return std::size_t{1} << chunkShift; }

private:
    struct ChunkTable {
        explicit ChunkTable(std::size_t capacity);
        std::unique_ptr<double*[]> chunks;
        std::size_t capacity;
        std::unique_ptr<ChunkTable> previous; // kept alive for readers still holding it
    };

    double* ChunkOf(std::size_t index) const noexcept;
    double* SlotForNextRow();
    void Publish(int discState);
    unsigned char* DiscStateAddress(double* chunk, std::size_t index) const noexcept;
    std::size_t ChunkDoubles() const;

    int width = 0;
    unsigned chunkShift = 4;
    std::atomic<std::size_t> count{0};
    std::atomic<ChunkTable*> table{nullptr};
    std::unique_ptr<ChunkTable> ownedTable; // the newest table; it owns the older ones
    std::size_t chunkCount = 0;             // writer side only
};

} // namespace kinovo
