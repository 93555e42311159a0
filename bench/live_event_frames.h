#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>

namespace vemba {

// 200,000 message.delta frames of 150-400 bytes of JSON each (about 45 MB), with a few non-ASCII
// characters, as the server sends them.
inline const QList<QByteArray>& liveEventFrames() {
  static const QList<QByteArray> out = [] {
    QRandomGenerator random(7);
    QList<QByteArray> list;
    list.reserve(200000);
    const QByteArray words =
        "Booked the table for seven \xE2\x80\x94 caf\xC3\xA9 near the station, confirmed by mail. ";
    for (int seq = 1; seq <= 200000; ++seq) {
      QByteArray frame =
          R"({"seq":)" + QByteArray::number(seq) +
          R"(,"type":"message.delta","conversationId":"conv_01HZX3K9","at":"2025-06-11T10:00:00.000Z","data":{"id":"msg_)" +
          QByteArray::number(seq % 977) + R"(","delta":")";
      const int target = 150 + int(random.bounded(251));
      while (frame.size() + 3 < target)
        frame += words.left(std::min<qsizetype>(words.size(), target - frame.size() - 3));
      // Never end on a cut character.
      while (!QByteArrayView(frame).isValidUtf8()) frame.chop(1);
      frame += "\"}}";
      list.append(frame);
    }
    return list;
  }();
  return out;
}

}  // namespace vemba
