// A window's rows in the handler table go with the window, and a link that
// goes first leaves the registration harmless.
#include "link/protocol/HandlerRegistration.h"

#include <gtest/gtest.h>

#include <memory>

using boardlink::FrameHandlers;
using boardlink::FrameLink;
using boardlink::FramePayload;
using boardlink::HandlerRegistration;

TEST(HandlerRegistration, RowsAreEmptiedWhenTheOwnerGoesAndOthersKeepTheirs)
{
    FrameLink link;
    int mine = 0, theirs = 0;
    link.Handlers.ShowDisplayText = [&](FramePayload) { ++theirs; };
    {
        HandlerRegistration reg(&link);
        reg.Set(&FrameHandlers::ShowDebugData, [&](FramePayload) { ++mine; });
        reg.SetIfEmpty(&FrameHandlers::ShowDisplayText, [&](FramePayload) { mine += 100; });
        link.Handlers.ShowDebugData({});
        link.Handlers.ShowDisplayText({});
        EXPECT_EQ(mine, 1);
        EXPECT_EQ(theirs, 1);
    }
    EXPECT_FALSE(link.Handlers.ShowDebugData);
    ASSERT_TRUE(link.Handlers.ShowDisplayText);   // filled by someone else: left alone
}

TEST(HandlerRegistration, AttachingElsewhereEmptiesTheOldRowsAndALinkThatWentFirstIsNoHarm)
{
    auto first = std::make_unique<FrameLink>();
    FrameLink second;
    HandlerRegistration reg(first.get());
    reg.Set(&FrameHandlers::ResetNoDataTicks, [] {});
    reg.Attach(&second);
    EXPECT_FALSE(first->Handlers.ResetNoDataTicks);
    reg.Set(&FrameHandlers::ResetNoDataTicks, [] {});
    EXPECT_TRUE(second.Handlers.ResetNoDataTicks);

    HandlerRegistration orphan(first.get());
    orphan.Set(&FrameHandlers::Show3DData, [](FramePayload) {});
    first.reset();
    EXPECT_FALSE(orphan.Attached());
    orphan.Clear();   // must not touch the gone link
}
