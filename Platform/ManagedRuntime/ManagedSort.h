/*
 * Sorts a contiguous range in place through a small struct that holds only the item pointer and a
 * reference to the caller's comparison. SortRange derives a depth limit from the item count and
 * starts Sort, which splits large parts with Partition, recurses into the upper part and loops on
 * the lower one. Small parts end in a few direct swaps or in InsertionSort, and a part that uses
 * up its depth goes to HeapSort. All bounds inside the struct are inclusive.
 */
#pragma once
// The base library's unstable sort (introspective: quicksort with a
// median-of-three pivot, insertion sort for 16 items or fewer, heap sort
// past the depth limit), over a range of managed values in place. Every
// index stays inside the range whatever the comparison answers, so a
// comparison that contradicts itself gives some permutation, never a walk
// off the range. compare(a, b) answers below 0 when a goes first.

#include <cstdint>
#include <type_traits>
#include <utility>

namespace Scripting
{
    namespace Detail
    {
        template <class T, class Compare>
        struct IntroSorter
        {
            T* a;
            Compare& compare;

            void SwapIfGreater(std::int32_t i, std::int32_t j)
            {
                // An item is not compared with itself, and equal items stay where they are.
                if (i != j && compare(a[i], a[j]) > 0)
                    std::swap(a[i], a[j]);
            }

            void InsertionSort(std::int32_t lo, std::int32_t hi)
            {
                for (std::int32_t i = lo; i < hi; ++i)
                {
                    std::int32_t j = i;
                    // The copy is needed because the shifts below overwrite slot i + 1 first. The
                    // strict test stops at an equal item, so this step alone keeps equal items in
                    // order.
                    const T t = a[i + 1];
                    while (j >= lo && compare(t, a[j]) < 0)
                    {
                        a[j + 1] = a[j];
                        --j;
                    }
                    a[j + 1] = t;
                }
            }

            void DownHeap(std::int32_t i, std::int32_t n, std::int32_t lo)
            {
                // Heap nodes count from 1, so node i sits at a[lo + i - 1] and its children are
                // nodes 2i and 2i + 1. With lo = 10, node 3 is slot 12 and its children are slots
                // 15 and 16.
                const T d = a[lo + i - 1];
                while (i <= n / 2)
                {
                    std::int32_t child = 2 * i;
                    // When child equals n there is no right sibling to look at.
                    if (child < n && compare(a[lo + child - 1], a[lo + child]) < 0)
                        ++child;
                    if (!(compare(d, a[lo + child - 1]) < 0))
                        break;
                    a[lo + i - 1] = a[lo + child - 1];
                    i = child;
                }
                a[lo + i - 1] = d;
            }

            void HeapSort(std::int32_t lo, std::int32_t hi)
            {
                const std::int32_t n = hi - lo + 1;
                // Node n / 2 is the last one with a child; going down to node 1 builds a heap with
                // the greatest item at lo.
                for (std::int32_t i = n / 2; i >= 1; --i)
                    DownHeap(i, n, lo);
                for (std::int32_t i = n; i > 1; --i)
                {
                    std::swap(a[lo], a[lo + i - 1]);
                    DownHeap(1, i - 1, lo);
                }
            }

            std::int32_t Partition(std::int32_t lo, std::int32_t hi)
            {
                const std::int32_t mid = lo + (hi - lo) / 2;
                SwapIfGreater(lo, mid);
                SwapIfGreater(lo, hi);
                SwapIfGreater(mid, hi);
                // The three swaps have ordered lo, mid and hi. The pivot is copied, then parked at
                // hi - 1, outside the part being exchanged.
                const T pivot = a[mid];
                std::swap(a[mid], a[hi - 1]);
                std::int32_t left = lo;
                std::int32_t right = hi - 1;
                while (left < right)
                {
                    // Bounded both ways, so a comparison that contradicts
                    // itself cannot walk off the range.
                    while (left < hi - 1 && compare(a[++left], pivot) < 0)
                    {
                    }
                    while (right > lo && compare(pivot, a[--right]) < 0)
                    {
                    }
                    if (left >= right)
                        break;
                    std::swap(a[left], a[right]);
                }
                // The parked pivot goes to its final slot, which the caller leaves out of both
                // parts.
                if (left != hi - 1)
                    std::swap(a[left], a[hi - 1]);
                return left;
            }

            void Sort(std::int32_t lo, std::int32_t hi, std::int32_t depthLimit)
            {
                while (hi > lo)
                {
                    const std::int32_t size = hi - lo + 1;
                    if (size <= 16)
                    {
                        if (size == 2)
                            SwapIfGreater(lo, hi);
                        else if (size == 3)
                        {
                            SwapIfGreater(lo, hi - 1);
                            SwapIfGreater(lo, hi);
                            SwapIfGreater(hi - 1, hi);
                        }
                        else
                            InsertionSort(lo, hi);
                        return;
                    }
                    if (depthLimit == 0)
                    {
                        HeapSort(lo, hi);
                        return;
                    }
                    // Each split costs one level, for the recursion and the loop alike, which
                    // bounds the stack depth.
                    --depthLimit;
                    const std::int32_t p = Partition(lo, hi);
                    Sort(p + 1, hi, depthLimit);
                    hi = p - 1;
                }
            }
        };
    }

    template <class T, class Compare>
    void SortRange(T* items, std::int32_t count, Compare&& compare)
    {
        if (count < 2)
            return;
        std::int32_t depth = 0;
        // Counts the bits of count: 1000 gives 10, hence a limit of 20 splits.
        for (std::int32_t k = count; k > 0; k >>= 1)
            ++depth;
        Detail::IntroSorter<T, std::remove_reference_t<Compare>> sorter{items, compare};
        sorter.Sort(0, count - 1, 2 * depth);
    }
}
