/*
 * Keeps rows in equally sized heap chunks reached through a table of pointers. An append has two
 * halves: SlotForNextRow finds room, adding a chunk or a larger table when needed, and Publish
 * stores the discrete state and then raises the count. Row and DiscState split an index into a
 * chunk number (high bits) and a position (low bits) and go through the atomic table, while
 * appending works on ownedTable and chunkCount. SetWidth fixes the chunk layout, so it has to come
 * before the first row.
 */
#include "simulation/RowStorage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace kinovo {

namespace {

constexpr std::size_t kChunkBytesTarget = 16 * 1024;
constexpr std::size_t kMinRowsPerChunk = 16;
constexpr std::size_t kFirstTableCapacity = 16;

// A chunk is one array of doubles: rowsPerChunk rows of `width` values, followed by
// rowsPerChunk int32 discrete states packed two per double slot.
std::size_t DiscStateSlots(std::size_t rowsPerChunk)
{
    // Rounds up to whole doubles: 16 rows need 64 bytes, and (64 + 7) / 8 gives 8 slots.
    return (rowsPerChunk * sizeof(std::int32_t) + sizeof(double) - 1) / sizeof(double);
}

} // namespace

RowStorage::ChunkTable::ChunkTable(std::size_t capacity) : chunks(new double*[capacity]()), capacity(capacity) {}

RowStorage::~RowStorage()
{
    Clear();
}

void RowStorage::SetWidth(int newWidth)
{
    if (newWidth < 0)
        throw std::logic_error("RowStorage: negative row width");
    if (newWidth == width)
        return;
    if (Size() != 0)
        throw std::logic_error("RowStorage: the row width cannot change while rows exist");
    // Chunks kept by TruncateTo are laid out for the old width.
    Clear();
    width = newWidth;
    const std::size_t rowBytes = sizeof(double) * static_cast<std::size_t>(width) + sizeof(std::int32_t);
    // A power of two lets shift and mask replace division. Width 10 takes 84 bytes per row, 16384
    // / 84 = 195, rounded down to 128 rows (shift 7); width 200 would give 8 and is raised to 16.
    const std::size_t rows = std::max(kMinRowsPerChunk, std::bit_floor(std::max<std::size_t>(1, kChunkBytesTarget / rowBytes)));
    chunkShift = static_cast<unsigned>(std::countr_zero(rows));
}

std::size_t RowStorage::ChunkDoubles() const
{
    return RowsPerChunk() * static_cast<std::size_t>(width) + DiscStateSlots(RowsPerChunk());
}

double* RowStorage::ChunkOf(std::size_t index) const noexcept
{
    // The acquire pairs with the release store in SlotForNextRow, so the chunk pointer is visible
    // along with the table. With shift 7, index 300 lies in chunk 2 at position 44.
    return table.load(std::memory_order_acquire)->chunks[index >> chunkShift];
}

const double* RowStorage::Row(std::size_t index) const noexcept
{
    const std::size_t inChunk = index & (RowsPerChunk() - 1);
    return ChunkOf(index) + inChunk * static_cast<std::size_t>(width);
}

unsigned char* RowStorage::DiscStateAddress(double* chunk, std::size_t index) const noexcept
{
    // Counted in bytes, since the states are packed int32 values inside an array of doubles;
    // callers use memcpy to avoid accessing them through a wrong type.
    return reinterpret_cast<unsigned char*>(chunk + RowsPerChunk() * static_cast<std::size_t>(width)) +
           (index & (RowsPerChunk() - 1)) * sizeof(std::int32_t);
}

int RowStorage::DiscState(std::size_t index) const noexcept
{
    std::int32_t value;
    std::memcpy(&value, DiscStateAddress(ChunkOf(index), index), sizeof value);
    return value;
}

void RowStorage::SetDiscState(std::size_t index, int discState) noexcept
{
    const std::int32_t state = discState;
    std::memcpy(DiscStateAddress(ChunkOf(index), index), &state, sizeof state);
}

double* RowStorage::SlotForNextRow()
{
    const std::size_t index = count.load(std::memory_order_relaxed);
    const std::size_t chunk = index >> chunkShift;
    // False also when TruncateTo left chunks behind, which are then filled again without
    // allocating.
    if (chunk == chunkCount) {
        ChunkTable* current = ownedTable.get();
        if (!current || chunkCount == current->capacity) {
            const std::size_t capacity = current ? current->capacity * 2 : kFirstTableCapacity;
            auto grown = std::make_unique<ChunkTable>(capacity);
            // Copies only the pointers: old and new table share the chunks, so Clear deletes them
            // through the newest table alone.
            if (current)
                std::copy(current->chunks.get(), current->chunks.get() + chunkCount, grown->chunks.get());
            // The old table must move into the new one first; overwriting ownedTable directly
            // would free it under a reader.
            grown->previous = std::move(ownedTable);
            ownedTable = std::move(grown);
            current = ownedTable.get();
        }
        current->chunks[chunkCount] = new double[ChunkDoubles()];
        ++chunkCount;
        // Published before the count that makes the chunk's first row visible.
        table.store(current, std::memory_order_release);
    }
    return ownedTable->chunks[chunk] + (index & (RowsPerChunk() - 1)) * static_cast<std::size_t>(width);
}

void RowStorage::Publish(int discState)
{
    const std::size_t index = count.load(std::memory_order_relaxed);
    const std::int32_t state = discState;
    std::memcpy(DiscStateAddress(ownedTable->chunks[index >> chunkShift], index), &state, sizeof state);
    // Must stay the last step, as it is what lets readers reach the row.
    count.store(index + 1, std::memory_order_release);
}

void RowStorage::Append(const double* values, int discState)
{
    double* row = SlotForNextRow();
    std::copy(values, values + width, row);
    Publish(discState);
}

void RowStorage::Append(double first, const double* rest, int discState)
{
    double* row = SlotForNextRow();
    // With width 0 there is no slot for `first`, and width - 1 would be negative.
    if (width > 0) {
        row[0] = first;
        std::copy(rest, rest + (width - 1), row + 1);
    }
    Publish(discState);
}

void RowStorage::Clear()
{
    count.store(0, std::memory_order_release);
    if (ownedTable) {
        for (std::size_t i = 0; i < chunkCount; ++i)
            delete[] ownedTable->chunks[i];
    }
    table.store(nullptr, std::memory_order_release);
    ownedTable.reset();
    chunkCount = 0;
}

void RowStorage::TruncateTo(std::size_t newSize)
{
    // A larger size is ignored. chunkCount stays as it is, so the next append overwrites the
    // forgotten rows.
    if (newSize < Size())
        count.store(newSize, std::memory_order_release);
}

std::size_t RowStorage::AllocatedBytes() const
{
    std::size_t bytes = chunkCount * ChunkDoubles() * sizeof(double);
    // Older tables count too: after one growth, 16 + 32 = 48 pointer slots are held.
    for (const ChunkTable* t = ownedTable.get(); t; t = t->previous.get())
        bytes += t->capacity * sizeof(double*);
    return bytes;
}

} // namespace kinovo
