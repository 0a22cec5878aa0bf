/*
 * Checks how notes are read from and written to cloud records, and how two versions of one note
 * are resolved. The tests call these functions directly, with no database or event loop.
 * `snapshot` builds a note and `readRecord` a server record, both with a fixed id and fixed times,
 * so whole snapshots can be compared for equality.
 */
#include "SyncTestSupport.h"
#include "foundation/UuidText.h"
#include "sync/ConflictResolution.h"
#include "sync/NoteRecord.h"

namespace {

const QUuid noteID = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
// Later than the dates put into the records below, so a date that fell back to the time of reading
// stands out.
const Timestamp readAt(1800000000);

// One paragraph under a fixed block id, so that two versions differ in their text alone.
NoteSnapshot snapshot(const QString &text, Timestamp modifiedAt = Timestamp(1700000000))
{
    NoteDocument document = documentWithText(text);
    document.blocks.first().id = noteID;
    // Empty text gives empty bytes and not an encoded blank document. Color and opacity equal the
    // defaults that a bare record reads as.
    return NoteSnapshot {noteID, text.isEmpty() ? QByteArray() : document.encodedData(),
        QStringLiteral("yellow"), 1.0, Timestamp(1690000000), modifiedAt, std::nullopt, std::nullopt};
}

// A record from the server with only what `fill` puts in it.
std::optional<NoteSnapshot> readRecord(const std::function<void(CloudRecord &)> &fill,
    const QString &type = NoteRecord::recordType, const QString &name = uuidText(noteID))
{
    CloudRecord record(type, CloudRecordID {name, NoteRecord::zoneName});
    fill(record);
    return NoteRecord::snapshot(record, readAt);
}

// Fields that are absent or of another type read as their defaults; the opacity is clamped;
// the dates fall back to the record's own and then to the time of reading.
TEST(NoteRecord, ReadsDefaultsAndClamps)
{
    const auto bare = readRecord([](CloudRecord &) {});
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare,
        (NoteSnapshot {
            noteID, {}, QStringLiteral("yellow"), 1.0, readAt, readAt, std::nullopt, std::nullopt}));

    // A field of the wrong type does not make the read fail. The opacity "0.5" is text, so it is
    // not parsed and the result is 1.0. The record's own dates are set here and win over `readAt`.
    const auto wrongTypes = readRecord([](CloudRecord &record) {
        record.setValue(QStringLiteral("document"), QStringLiteral("text, not bytes"));
        record.setValue(QStringLiteral("color"), 3.0);
        record.setValue(QStringLiteral("opacity"), QStringLiteral("0.5"));
        record.setValue(QStringLiteral("deletedAt"), QStringLiteral("yesterday"));
        record.setValue(QStringLiteral("conflictOf"), QStringLiteral("not a UUID"));
        record.setCreationDate(Timestamp(1600000000));
        record.setModificationDate(Timestamp(1650000000));
    });
    EXPECT_EQ(*wrongTypes,
        (NoteSnapshot {noteID, {}, QStringLiteral("yellow"), 1.0, Timestamp(1600000000),
            Timestamp(1650000000), std::nullopt, std::nullopt}));

    // 0.1 is raised to the lower bound 0.4, 3.0 is cut to 1.0, and 0.7 passes unchanged.
    const struct {
        double stored;
        double expected;
    } opacities[] = {{0.1, 0.4}, {0.7, 0.7}, {3.0, 1.0}};
    for (const auto &opacity : opacities) {
        const auto read
            = readRecord([&](CloudRecord &r) { r.setValue(QStringLiteral("opacity"), opacity.stored); });
        EXPECT_DOUBLE_EQ(read->opacity, opacity.expected) << opacity.stored;
    }

    // Another record type or a name that is no UUID gives no note at all, while a UUID in lower
    // case is accepted.
    EXPECT_FALSE(readRecord([](CloudRecord &) {}, QStringLiteral("Reminder")));
    EXPECT_FALSE(readRecord([](CloudRecord &) {}, NoteRecord::recordType, QStringLiteral("welcome")));
    EXPECT_TRUE(readRecord([](CloudRecord &) {}, NoteRecord::recordType, uuidText(noteID).toLower()));
}

// Writing what was read gives the same note back; a live note clears the deletion and the
// conflict origin of the record it is written onto.
TEST(NoteRecord, WritesWhatItReads)
{
    // The fields set here differ from the defaults, so one lost on the way would show up in the
    // comparison. The quarter second checks that fractions survive.
    NoteSnapshot trashed = snapshot(QStringLiteral("Text"));
    trashed.colorRaw = QStringLiteral("pink");
    trashed.opacity = 0.55;
    trashed.deletedAt = Timestamp(1700000500.25);
    trashed.conflictOfNoteID = QUuid::createUuid();
    CloudRecord record(NoteRecord::recordType, NoteRecord::recordID(noteID));
    NoteRecord::write(trashed, record);
    EXPECT_EQ(NoteRecord::snapshot(record, readAt), trashed);
    EXPECT_EQ(record.number(QStringLiteral("schemaVersion")), 1.0);

    const NoteSnapshot live = snapshot(QStringLiteral("Text"));
    // Written onto the same record on purpose: it still holds the trashed note's fields, so
    // `write` has to remove them, not just leave them out.
    NoteRecord::write(live, record);
    EXPECT_FALSE(record.value(QStringLiteral("deletedAt")));
    EXPECT_FALSE(record.value(QStringLiteral("conflictOf")));
    EXPECT_EQ(NoteRecord::snapshot(record, readAt), live);
}

TEST(NoteRecord, ContentEqualityAndFingerprint)
{
    const NoteSnapshot base = snapshot(QString());
    // An empty document adds nothing, so color and opacity come first. The last character tells
    // live (0) from trashed (1), as the next check shows.
    EXPECT_EQ(NoteRecord::fingerprint(base), QByteArray("yellow1.00000"));
    NoteSnapshot other = base;
    other.deletedAt = Timestamp(1);
    EXPECT_EQ(NoteRecord::fingerprint(other), QByteArray("yellow1.00001"));
    EXPECT_FALSE(NoteRecord::hasSameContent(base, other)) << "one trashed, one live";

    other = base;
    // Dates are not content: an hour's difference in editing and another creation date still
    // compare equal. Opacity has a tolerance, which lets 0.00005 pass and not 0.0002.
    other.modifiedAt = base.modifiedAt.addingSeconds(3600);
    other.createdAt = Timestamp(0);
    other.opacity = base.opacity - 0.00005;
    EXPECT_TRUE(NoteRecord::hasSameContent(base, other));
    other.opacity = base.opacity - 0.0002;
    EXPECT_FALSE(NoteRecord::hasSameContent(base, other));
}

// One pair of versions of the same note, with the expected winner and the text its loser's copy
// must hold. The remote version is live in each case, and its edit time stays fixed while the
// local one moves around it.
struct ResolveCase {
    const char *name;
    double localLater; // seconds the local edit is later than the remote one
    const char *localText;
    const char *remoteText;
    bool localTrashed;
    ConflictResolution::Winner winner;
    const char *copiedText; // nullptr: no copy
};

TEST(ConflictResolution, LaterEditWinsAndTextIsNeverLost)
{
    using W = ConflictResolution::Winner;
    // In the first row equal content outweighs time: local is an hour later, yet remote wins and
    // nothing is copied. A trashed loser is still copied for its text, while a blank one leaves no
    // copy.
    const ResolveCase cases[] = {
        {"same content, local an hour later", 3600, "Same", "Same", false, W::remote, nullptr},
        {"local 10 s later", 10, "Local", "Remote", false, W::local, "Remote"},
        {"remote later", -10, "Local", "Remote", false, W::remote, "Local"},
        // 1 ms apart is a tie: the greater fingerprint ("L" > "A") wins on both computers.
        {"tie, local greater", 0.001, "Local", "Another", false, W::local, "Another"},
        {"tie, remote greater", -0.001, "Another", "Local", false, W::remote, "Another"},
        {"losing version is trashed", -10, "Local", "Remote", true, W::remote, "Local"},
        {"losing version is blank", -10, "", "Remote", false, W::remote, nullptr},
    };
    // Later than both edits, so the deletion time of the copy cannot be mistaken for the loser's
    // own, which is 1699999990 in the trashed row.
    const Timestamp now(1800000000);
    const QUuid copyID = QUuid::createUuid();
    for (const ResolveCase &c : cases) {
        NoteSnapshot remote = snapshot(QString::fromUtf8(c.remoteText));
        NoteSnapshot local
            = snapshot(QString::fromUtf8(c.localText), remote.modifiedAt.addingSeconds(c.localLater));
        if (c.localTrashed)
            local.deletedAt = local.modifiedAt;
        // The id of the copy comes from a callback, so the test can supply a known one and check
        // for it.
        const auto resolution = ConflictResolution::resolve(local, remote, now, [&] { return copyID; });
        EXPECT_EQ(resolution.winner, c.winner) << c.name;
        // An assertion, because the copy is dereferenced below; a mismatch ends the test without
        // trying the remaining rows.
        ASSERT_EQ(resolution.loserCopy.has_value(), c.copiedText != nullptr) << c.name;
        if (!c.copiedText)
            continue;
        const NoteSnapshot &copy = *resolution.loserCopy;
        const NoteSnapshot &loser = c.winner == W::local ? remote : local;
        EXPECT_EQ(copy.id, copyID) << c.name;
        // The copy starts out in the trash as of `now`, points back to the note it came from and
        // keeps the edit time of the losing version.
        EXPECT_EQ(copy.deletedAt, now) << c.name;
        EXPECT_EQ(copy.conflictOfNoteID, noteID) << c.name;
        EXPECT_EQ(copy.modifiedAt, loser.modifiedAt) << c.name;
        EXPECT_EQ(copy.decodedDocument().plainText(), QString::fromUtf8(c.copiedText)) << c.name;
        // `snapshot` gives both versions the same block id, so a copy that merely cloned the
        // document would fail here.
        EXPECT_NE(copy.decodedDocument().blocks.first().id, loser.decodedDocument().blocks.first().id)
            << c.name << ": the copy's blocks are new";
    }
}

} // namespace
