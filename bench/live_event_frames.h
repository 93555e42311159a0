/*
 * Builds two fixed sets of event frames as JSON bytes: short text deltas of varied length, and
 * whole records in ten shapes taken in turn. Both number their frames from 1 and take the times
 * from the same stamp function, so a frame's time follows from its number alone. Each set is made
 * on the first call and then shared by reference for the rest of the process, so a caller that
 * measures time should make that first call beforehand.
 */
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>

namespace vemba {

// The time of the seq-th event of a session: 37 ms after the one before, in the servers' form.
inline QByteArray liveEventStamp(int seq) {
  // The day starts at 10:00 and the date is fixed text, so the hour is not wrapped at midnight.
  // Number 2000 adds 74,000 ms and gives 10:01:14.000; number 200,000 gives 12:03:20.000, well
  // inside the day.
  const qint64 ms = 10LL * 3600 * 1000 + qint64(seq) * 37;
  return QByteArray("2025-06-11T") + QByteArray::number(ms / 3600000).rightJustified(2, '0') + ':' +
         QByteArray::number(ms / 60000 % 60).rightJustified(2, '0') + ':' +
         QByteArray::number(ms / 1000 % 60).rightJustified(2, '0') + '.' +
         QByteArray::number(ms % 1000).rightJustified(3, '0') + 'Z';
}

// 200,000 message.delta frames of 150-400 bytes of JSON each (about 45 MB), with a few non-ASCII
// characters, as the server sends them (each at its own time).
inline const QList<QByteArray>& liveEventFrames() {
  static const QList<QByteArray> out = [] {
    // The fixed seed gives the same run of lengths every time, which keeps results from separate
    // runs comparable.
    QRandomGenerator random(7);
    QList<QByteArray> list;
    list.reserve(200000);
    const QByteArray words =
        "Booked the table for seven \xE2\x80\x94 caf\xC3\xA9 near the station, confirmed by mail. ";
    for (int seq = 1; seq <= 200000; ++seq) {
      QByteArray frame =
          R"({"seq":)" + QByteArray::number(seq) +
          R"(,"type":"message.delta","conversationId":"conv_01HZX3K9","at":")" + liveEventStamp(seq) +
          R"(","data":{"id":"msg_)" +
          QByteArray::number(seq % 977) + R"(","delta":")";
      // bounded(251) yields 0 to 250, so the target is 150 to 400 bytes, the closing characters
      // included.
      const int target = 150 + int(random.bounded(251));
      // The 3 is the length of the closing quote and two braces added below. Whole copies of the
      // sentence go in until the last one is cut to fit: with a target of 150 the text stops at
      // byte 147. Dropping a split character can leave the frame a byte or two under its target.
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

// 100,000 frames of the events read whole into records, as a session brings them in turn: messages made
// and updated (some with a card or a picture), conversations, browser and workspace tasks and their steps,
// browser frames and calls; 300-700 bytes of JSON each, the times in them the event's own.
inline const QList<QByteArray>& liveRecordFrames() {
  static const QList<QByteArray> out = [] {
    const QByteArray text =
        "Booked the table for seven \xE2\x80\x94 caf\xC3\xA9 near the station, confirmed by mail. I also asked "
        "for a quiet corner and a high chair.";
    // The quotes belong to the placeholder, so each use becomes a complete JSON string once the
    // stamp replaces the @ sign.
    const QByteArray at = R"("@")";
    const QList<QByteArray> shapes{
        R"("type":"message.created","conversationId":"conv_01HZX3K9","data":{"id":"msg_#","conversationId":"conv_01HZX3K9","role":"assistant","text":")" +
            text + R"(","title":null,"card":null,"clientId":null,"createdAt":)" + at + "}",
        R"("type":"message.updated","conversationId":"conv_01HZX3K9","data":{"id":"msg_#","conversationId":"conv_01HZX3K9","role":"card","text":"","card":{"kind":"approval","status":"pending","title":"Book the table?","detail":")" +
            text +
            R"(","options":["Yes","No"],"action":{"label":"Book","site":"Table Co","host":"table.example","url":"https://table.example/book","kind":"click"}},"createdAt":)" +
            at + "}",
        R"("type":"message.created","conversationId":"conv_01HZX3K9","data":{"id":"msg_#","conversationId":"conv_01HZX3K9","role":"user","text":"Here is the menu","clientId":"cl_#","media":[{"id":"med_#","name":"menu.jpg","mime":"image/jpeg","width":1200,"height":1600,"bytes":284113}],"createdAt":)" +
            at + "}",
        R"("type":"conversation.updated","conversationId":"conv_01HZX3K9","data":{"id":"conv_01HZX3K9","title":"Dinner on Friday","kind":"chat","status":"working","activity":"Booking the table","lastMessage":")" +
            text + R"(","emoji":"\ud83c\udf7d","category":"Food","needsYou":0,"callId":null,"createdAt":)" + at +
            R"(,"updatedAt":)" + at + "}",
        R"("type":"task.updated","conversationId":"conv_01HZX3K9","data":{"task":{"id":"task_#","conversationId":"conv_01HZX3K9","goal":"Book a table for seven at the caf\u00e9","startUrl":"https://table.example","keepSignIn":false,"status":"running","outcome":null,"steps":4,"elapsedMs":18250,"finalUrl":null,"error":null}})",
        R"("type":"task.step","conversationId":"conv_01HZX3K9","data":{"taskId":"task_#","step":{"step":5,"action":"click","target":"Reserve","detail":"The reserve button under the time","outcome":"ok","url":"https://table.example/book","frameId":"frm_#","narration":"Choosing seven o'clock"}})",
        R"("type":"browser.frame","conversationId":"conv_01HZX3K9","data":{"frameId":"frm_#","url":"https://table.example/book?time=19:00","at":)" +
            at + R"(,"taskId":"task_#","step":5})",
        R"("type":"workspace.updated","conversationId":"conv_01HZX3K9","data":{"task":{"id":"ws_#","status":"running","conversationId":"conv_01HZX3K9","goal":"Draft the seating plan","outcome":null,"steps":3,"narration":"Reading the guest list","startedAt":)" +
            at + R"(,"endedAt":null,"outMediaIds":["med_1","med_2"]}})",
        R"("type":"workspace.step","conversationId":"conv_01HZX3K9","data":{"taskId":"ws_#","step":{"step":4,"narration":"Placing the children near the window","status":"done","at":)" +
            at + "}}",
        R"("type":"call.updated","conversationId":"conv_01HZX3K9","data":{"id":"call_#","direction":"outbound","to":"+44 20 7946 0958","callerName":"Table Co","note":"Ask for a quiet corner","status":"in_progress","summary":null,"durationSeconds":42.5,"hasRecording":false,"conversationId":"conv_01HZX3K9","pendingQuestion":null,"transcript":[{"role":"assistant","text":"Hello, I would like to book a table for seven.","at":1.5},{"role":"user","text":"Of course, for what time?","at":4.2}],"questions":[]})",
    };
    QList<QByteArray> list;
    list.reserve(100000);
    for (int seq = 1; seq <= 100000; ++seq) {
      // Number 1 takes the second shape, and the first shape comes up at number 10.
      QByteArray frame = R"({"seq":)" + QByteArray::number(seq) + "," + shapes[seq % shapes.size()] + R"(,"at":)" + at + "}";
      // One number fills all the ids in a frame, and one stamp fills the record's times and the
      // frame's own. Ids come round again after 977 frames: numbers 1 and 978 both use 1, but with
      // different shapes, as 977 is not a multiple of ten.
      list.append(frame.replace("#", QByteArray::number(seq % 977)).replace("@", liveEventStamp(seq)));
    }
    return list;
  }();
  return out;
}

}  // namespace vemba
