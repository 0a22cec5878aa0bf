#include "support/Waits.h"
#include "windows/DecodedDocument.h"

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

// The stored bytes of a note of `paragraphs` paragraphs, each its number.
QByteArray storedNote(int paragraphs, int from = 0)
{
    QStringList lines;
    for (int i = from; i < from + paragraphs; ++i)
        lines.append(QString::number(i));
    return NoteDocument::fromPlainText(lines.join(u'\n')).encodedData();
}

// Enough paragraphs to be decoded aside.
const QByteArray &largeNote()
{
    static const QByteArray data = storedNote(30'000);
    return data;
}

TEST(DecodedDocumentTest, ShortBytesAreDecodedAtOnceAndLargeOnesAsideOnceForTheSameBytes)
{
    ASSERT_GE(largeNote().size(), DecodedDocument::decodedAsideBytes);
    DecodedDocument decoded;
    const QByteArray shortNote = storedNote(3);
    std::optional<NoteDocument> read;
    decoded.read(shortNote, [&read](const NoteDocument &document) { read = document; });
    EXPECT_EQ(read, NoteDocument::decode(shortNote));

    read.reset();
    decoded.read(largeNote(), [&read](const NoteDocument &document) { read = document; });
    EXPECT_FALSE(read) << "handed over from a later turn of the event loop";
    ASSERT_TRUE(QTest::qWaitFor([&read] { return read.has_value(); }, generousWaitMs));
    EXPECT_EQ(read, NoteDocument::decode(largeNote()));
    EXPECT_FALSE(decoded.isDecodingAside());

    // The same bytes again are not decoded again.
    read.reset();
    decoded.read(largeNote(), [&read](const NoteDocument &document) { read = document; });
    EXPECT_TRUE(read);
}

// A document still being decoded aside is waited for when it is asked for, and then handed to
// no one else; bytes asked for later take the place of those before, whose document is dropped.
TEST(DecodedDocumentTest, WhatIsAskedForLastIsWhatIsHandedOver)
{
    DecodedDocument decoded;
    int handedOver = 0;
    const auto count = [&handedOver](const NoteDocument &) { ++handedOver; };
    decoded.read(largeNote(), count);
    EXPECT_EQ(decoded.document(largeNote()), NoteDocument::decode(largeNote()));

    decoded.clear();
    decoded.read(largeNote(), count);
    const QByteArray other = storedNote(30'000, 1);
    std::optional<NoteDocument> read;
    decoded.read(other, [&read](const NoteDocument &document) { read = document; });
    ASSERT_TRUE(QTest::qWaitFor([&read] { return read.has_value(); }, generousWaitMs));
    EXPECT_EQ(read, NoteDocument::decode(other));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(handedOver, 0);
}

} // namespace
