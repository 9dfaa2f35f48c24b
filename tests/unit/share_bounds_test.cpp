/*
 * Tests shareBounds, which splits a count of documents into ranges [first, second) that follow one
 * another and cover the list, one range per share.
 */
#include "batch/SplitMerge.h"

#include <gtest/gtest.h>

#include <numeric>

namespace dv::batch {
namespace {

// Each row lists the expected sizes, for example 2 shares of 10 give 6 and 4, and 4 shares of 1000
// give 263, 246, 246 and 245.
TEST(ShareBoundsTest, SharesAreContiguousCoverTheListAndTheFirstIsALittleLarger)
{
    struct Case {
        int shares;
        int documents;
        std::vector<int> sizes;
    };
    for (const Case& c :
         {Case{1, 7, {7}}, Case{2, 4, {2, 2}}, Case{2, 10, {6, 4}}, Case{2, 200, {105, 95}},
          Case{3, 14, {5, 5, 4}}, Case{2, 5, {3, 2}}, Case{3, 6, {2, 2, 2}},
          Case{4, 10, {3, 3, 2, 2}}, Case{4, 1000, {263, 246, 246, 245}}}) {
        SCOPED_TRACE(std::to_string(c.shares) + " shares of " + std::to_string(c.documents));
        const auto bounds = shareBounds(c.shares, c.documents);
        ASSERT_EQ(bounds.size(), c.sizes.size());
        int begin = 0;
        for (std::size_t i = 0; i < bounds.size(); ++i) {
            EXPECT_EQ(bounds[i].first, begin);
            EXPECT_EQ(bounds[i].second - bounds[i].first, c.sizes[i]);
            begin = bounds[i].second;
        }
        // The last range must end at the document count, so no document is left out.
        EXPECT_EQ(begin, c.documents);
    }
}

TEST(ShareBoundsTest, TooFewDocumentsForTheSharesGiveNone)
{
    // More shares than documents, or zero shares, give no ranges at all.
    EXPECT_TRUE(shareBounds(3, 2).empty());
    EXPECT_TRUE(shareBounds(0, 5).empty());
}

} // namespace
} // namespace dv::batch
