/*
 * Checks a gateway that puts off making the real one until a request needs it. The fixture hands
 * it a factory that counts its runs and keeps a pointer to the fake, so tests see when it is made
 * and which requests reach it. A last test uses a factory that yields nothing.
 */
#include "FakeRemindersGateway.h"
#include "reminders/LazyRemindersGateway.h"
#include "support/Waits.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

struct LazyGatewayFixture : ::testing::Test {
    int made = 0;
    // Null until the factory has run; afterwards it points at the fake that was handed over to
    // gateway.
    FakeRemindersGateway *inner = nullptr;
    LazyRemindersGateway gateway {[this] {
        ++made;
        auto fake = std::make_unique<FakeRemindersGateway>();
        fake->lists.append({{QStringLiteral("list-1"), QStringLiteral("Groceries"), {}}, {}, true});
        inner = fake.get();
        return fake;
    }};
};

TEST_F(LazyGatewayFixture, AnswersUndecidedWithoutListsUntilTheFirstRequestMakesTheGatewayOnce)
{
    EXPECT_EQ(gateway.access(), RemindersAccess::notDetermined);
    EXPECT_TRUE(gateway.availableLists().isEmpty());
    EXPECT_EQ(made, 0);

    std::optional<bool> granted;
    gateway.requestAccess([&](bool answer) { granted = answer; });
    // The factory runs within requestAccess itself; only the answer has to be waited for.
    ASSERT_EQ(made, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return granted.has_value(); }, generousWaitMs));
    EXPECT_TRUE(*granted);
    EXPECT_EQ(gateway.access(), RemindersAccess::granted);
    ASSERT_EQ(gateway.availableLists().size(), 1);

    std::optional<RemindersResult<RemindersGateway::Fetch>> fetched;
    gateway.reminders(QStringLiteral("list-1"), [&](auto result) { fetched.emplace(std::move(result)); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetched.has_value(); }, generousWaitMs));
    EXPECT_TRUE(fetched->hasValue());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(inner->calls, QStringList({QStringLiteral("requestAccess"), QStringLiteral("reminders list-1")}));
}

TEST_F(LazyGatewayFixture, PassesOnChangesMadeOutside)
{
    int changes = 0;
    gateway.setOnExternalChange([&] { ++changes; });
    // This request is here to get the inner gateway made. The handler was set before that, so it
    // has to be kept and passed on.
    gateway.ensureListNamed(QStringLiteral("Groceries"), [](auto) { });
    inner->changeOutside([] { });
    EXPECT_EQ(changes, 1);
}

TEST(LazyGatewayWithoutService, AnswersAsIfTheListsWereUnavailable)
{
    LazyRemindersGateway gateway([] { return std::unique_ptr<RemindersGateway>(); });
    std::optional<bool> granted;
    gateway.requestAccess([&](bool answer) { granted = answer; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return granted.has_value(); }, generousWaitMs));
    EXPECT_FALSE(*granted);
    // A null gateway from the factory turns into a refusal through the normal callback, and the
    // state then stays readable.
    EXPECT_EQ(gateway.access(), RemindersAccess::denied);
}

} // namespace
