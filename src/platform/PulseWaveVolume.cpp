// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseWaveVolume.h"

#include "PulseConnection.h"
#include "SoundLevel.h"

#include <QLoggingCategory>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcPulse)

namespace {
const QByteArray DefaultSinkName = "@DEFAULT_SINK@";
constexpr quint32 FullLevel = 0xFFFF;

// The packed value carries the left level in its low 16 bits and the right one in its high 16
// bits: 0x8000FFFF is full on the left and about half on the right.
quint16 Left(quint32 value) {
    return quint16(value & 0xFFFF);
}

quint16 Right(quint32 value) {
    return quint16(value >> 16);
}

// The right level is widened before the shift. A quint16 would be promoted to signed int, and
// 0x8000 shifted by 16 does not fit there.
quint32 Pack(quint16 left, quint16 right) {
    return quint32(left) | quint32(right) << 16;
}

// Rounded both ways, so that a level read and set again does not creep.
pa_volume_t ToSink(quint16 level) {
    // Adding half the divisor rounds to the nearest step: 32768 becomes 32769 on the sink's scale,
    // and FromSink turns that back into 32768.
    return pa_volume_t((quint64(level) * PA_VOLUME_NORM + FullLevel / 2) / FullLevel);
}

quint16 FromSink(pa_volume_t volume) {
    const quint64 level = (quint64(volume) * FullLevel + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM;
    // A sink can be boosted above PA_VOLUME_NORM. At 150 % the sum gives 98303, which would wrap
    // to 32767 in 16 bits, so it is capped at full level first.
    return quint16(qMin<quint64>(level, FullLevel));
}

enum class Side { Left, Right, Neither };

Side SideOf(pa_channel_position_t position) {
    switch (position) {
    case PA_CHANNEL_POSITION_FRONT_LEFT:
    case PA_CHANNEL_POSITION_REAR_LEFT:
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
    case PA_CHANNEL_POSITION_SIDE_LEFT:
    case PA_CHANNEL_POSITION_TOP_FRONT_LEFT:
    case PA_CHANNEL_POSITION_TOP_REAR_LEFT:
        return Side::Left;
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
    case PA_CHANNEL_POSITION_REAR_RIGHT:
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
    case PA_CHANNEL_POSITION_SIDE_RIGHT:
    case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT:
    case PA_CHANNEL_POSITION_TOP_REAR_RIGHT:
        return Side::Right;
    default:
        return Side::Neither;
    }
}

// Each side reads as its loudest channel. Centre and other neutral channels count only where a
// side has no channel of its own: a mono sink reports its one volume on both sides.
quint32 VolumeOf(const PulseConnection::Sink& sink) {
    pa_volume_t left = 0;
    pa_volume_t right = 0;
    // Kept apart from the volumes because a left channel at 0 is silent, not absent, and must not
    // be replaced by the loudest one.
    bool hasLeft = false;
    bool hasRight = false;
    for (int i = 0; i < sink.volume.channels; ++i) {
        const pa_channel_position_t position = sink.map.map[i];
        const pa_volume_t volume = sink.volume.values[i];
        if (SideOf(position) == Side::Left) {
            left = qMax(left, volume);
            hasLeft = true;
        } else if (SideOf(position) == Side::Right) {
            right = qMax(right, volume);
            hasRight = true;
        }
    }
    const pa_volume_t loudest = pa_cvolume_max(&sink.volume);
    return Pack(FromSink(hasLeft ? left : loudest), FromSink(hasRight ? right : loudest));
}

// Builds a volume for every channel of the map. With left 65535 and right 0, the mean is 32767,
// which a mono or centre channel gets.
pa_cvolume SinkVolume(quint32 value, const pa_channel_map& map) {
    pa_cvolume volume;
    pa_cvolume_init(&volume);
    // The initialised struct has no channels yet; the count must match the map for the volume to
    // fit the sink.
    volume.channels = map.channels;
    const quint16 middle = quint16((quint32(Left(value)) + Right(value)) / 2);
    for (int i = 0; i < map.channels; ++i) {
        quint16 level = middle;
        if (SideOf(map.map[i]) == Side::Left)
            level = Left(value);
        else if (SideOf(map.map[i]) == Side::Right)
            level = Right(value);
        volume.values[i] = ToSink(level);
    }
    return volume;
}
} // namespace

// The sink that the first call found. The value read from it first stands for its exact channel
// volumes, so that putting that value back restores balance and surround levels as they were.
struct PulseWaveVolume::Found {
    PulseConnection::Sink sink;
    quint32 firstValue = 0;
};

PulseWaveVolume::PulseWaveVolume(SoundLevel& ownLevel, int timeoutMs)
    : PulseWaveVolume(ownLevel, std::make_unique<PulseConnection>(timeoutMs)) {}

PulseWaveVolume::PulseWaveVolume(SoundLevel& ownLevel, std::unique_ptr<PulseConnection> connection)
    : ownLevel(ownLevel), connection(std::move(connection)) {}

// Puts back only the mute state, and only if SetVolume got as far as recording it. The volume
// stays as last set.
PulseWaveVolume::~PulseWaveVolume() {
    if (found && mutedBeforeFirstSet)
        connection->SetSinkMute(found->sink.name, *mutedBeforeFirstSet);
}

bool PulseWaveVolume::UsesSoundServer() const {
    return connection->IsReady();
}

// A failed search leaves `found` empty, so the next call searches again. Once a sink is found it
// is kept, and later calls use its name even if the default sink changes; only the connection is
// checked then.
bool PulseWaveVolume::FindSink() {
    if (found)
        return connection->IsReady();
    std::optional<PulseConnection::Sink> sink = connection->FindSink(DefaultSinkName);
    if (!sink)
        return false;
    found = std::make_unique<Found>(Found{*sink, VolumeOf(*sink)});
    qCInfo(lcPulse) << "wave volume on sink" << sink->name;
    return true;
}

// The first call finds the sink, and that reading stands for its volume now.
quint32 PulseWaveVolume::Volume() {
    // Must be noted before FindSink, which fills `found`. It spares the first call a second query
    // for the reading just made.
    const bool first = !found;
    if (!FindSink())
        return OwnVolume();
    const std::optional<PulseConnection::Sink> sink =
        first ? found->sink : connection->FindSink(found->sink.name);
    if (!sink)
        return OwnVolume();
    // SetVolume may take the mute state from here for ReadStandsMs instead of asking the server
    // again; after that the user may have changed it.
    lastRead = LastRead{sink->muted, QDeadlineTimer(ReadStandsMs)};
    return VolumeOf(*sink);
}

// Whether the sink was muted is read at the first change, unless it was just read: a ring reads
// the volume to put back and sets its own at once.
void PulseWaveVolume::SetVolume(quint32 value) {
    if (!FindSink()) {
        SetOwnLevel(value);
        return;
    }
    const QByteArray& name = found->sink.name;
    if (!mutedBeforeFirstSet && lastRead && !lastRead->stands.hasExpired())
        mutedBeforeFirstSet = lastRead->muted;
    if (!mutedBeforeFirstSet) {
        const std::optional<PulseConnection::Sink> sink = connection->FindSink(name);
        // If the sink cannot be read now, the state from the first reading is the best one known.
        // Once set, the value is not read again, since later readings would show our own changes.
        mutedBeforeFirstSet = sink ? sink->muted : found->sink.muted;
    }
    // Two left channels at 65536 and 32768 read as 65535 together. Computed from that value both
    // would become 65536, so the first value gets the stored channel volumes instead.
    const pa_cvolume volume =
        value == found->firstValue ? found->sink.volume : SinkVolume(value, found->sink.map);
    if (!connection->SetSink(name, volume, false))
        SetOwnLevel(value);
}

void PulseWaveVolume::SetOwnLevel(quint32 value) {
    // The own level is a single number, so the louder side decides: left 0 and right 32768 give
    // about 0.5.
    ownLevel.SetLevel(qMax(Left(value), Right(value)) / double(FullLevel));
}

quint32 PulseWaveVolume::OwnVolume() const {
    const auto level = quint16(std::lround(qBound(0.0, ownLevel.Level(), 1.0) * FullLevel));
    return Pack(level, level);
}
