// The preview page: the action's data as JSON inside the page, and a script that
// interpolates the keyframes, draws the figure from its geometry table, lights
// the LEDs and plays the sounds on one clock.
#include "picture/preview_page.h"

#include <algorithm>
#include <cmath>

#include "element/action_def.h"
#include "index/timing.h"
#include "led/led_data.h"
#include "led/led_tables.h"
#include "motion/joint_tables.h"
#include "motion/motion_data.h"
#include "picture/led_plot.h"
#include "picture/plot_style.h"
#include "picture/svg_writer.h"
#include "sound/sound_content.h"
#include "sound/sound_data.h"
#include "support/messages.h"

namespace {

// Turns an action into one HTML page that needs no other file. BuildActionPreview converts each
// motion, LED pattern and sound to a start in milliseconds, a play count and its content, and
// keeps the latest end as the preview's length. RenderPreviewHtml then writes this as JSON next to
// the figure's geometry, the style and the fixed script. The flat number lists are an agreement
// with that script: four numbers per MIDI note, three per LED span, one value per joint and
// keyframe. A key or a list's layout changed on one side must change on the other.
std::string Base64(const uint8_t* data, size_t size) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each started group of three bytes gives four characters: 4 bytes take (4 + 2) / 3 * 4 = 8.
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    // Bytes past the end count as zero, so the last group is built without reading beyond the
    // data. The single byte 0x4D gives 0x4D0000, whose upper six-bit parts 19 and 16 write "TQ",
    // and the two missing bytes make it "TQ==".
    const uint32_t chunk = uint32_t(data[i]) << 16 | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0) |
                           (i + 2 < size ? data[i + 2] : 0);
    out += kDigits[chunk >> 18 & 63];
    out += kDigits[chunk >> 12 & 63];
    // The third character is needed once byte i + 1 exists, the fourth only with byte i + 2. Two
    // bytes left over therefore end in one "=", a single byte in two.
    out += i + 1 < size ? kDigits[chunk >> 6 & 63] : '=';
    out += i + 2 < size ? kDigits[chunk & 63] : '=';
  }
  return out;
}

// A sound that cannot be read still comes back with its start, its play count and a problem text,
// which the page prints in its sound line; that is why those two are set before the content is
// looked at. A WAV sound travels as a data URL for the browser to play, a MIDI sound as a list of
// notes for which the script makes tones.
PreviewSound MakeSound(const SoundData& sound, const std::string& name) {
  PreviewSound out;
  out.startMs = StartMs(sound.start);
  out.repeat = PlayCount(sound.repeatCount);
  const uint8_t* data = sound.Data();
  // A negative size would turn into a huge size_t, so it counts as empty.
  const size_t size = size_t(std::max(sound.size(), 0));
  if (data != nullptr && IsWaveImage(data, size)) {
    WaveContent wave;
    // Set before the read, so that a WAV sound with a problem is still described as one on the
    // page.
    out.wave = true;
    // The reader puts its message straight into out.problem. No data URL is made on this path, and
    // the script creates no audio element without one.
    if (!ReadWaveContent(name.c_str(), data, size, wave, out.problem)) return out;
    // The script takes the clock modulo the length and skips a sound whose length is 0, so a
    // negative length is brought to that value.
    out.lengthMs = std::max(WaveMs(wave), 0.0);
    out.dataUrl = "data:audio/wav;base64," + Base64(data, size);
  } else if (data != nullptr && IsMidiImage(data, size)) {
    MidiContent midi;
    if (!ReadMidiContent(name.c_str(), data, size, midi, out.problem)) return out;
    out.lengthMs = std::max(MidiMs(midi), 0.0);
    // Four numbers per note, in the order the script steps through them: start and end in
    // milliseconds from the sound's start, note number, velocity. The note 0, 500, 69, 127 sounds
    // for half a second at 440 Hz with a gain of 0.2, the script's loudest for a velocity up to
    // 127.
    for (const MidiNote& note : midi.notes) {
      out.notes.insert(out.notes.end(), {midi.TickMilliseconds(note.from), midi.TickMilliseconds(note.to),
                                         double(note.note), double(note.velocity)});
    }
  } else {
    // Null data arrives here as well, since both tests above ask for data first.
    out.problem = "Sound '" + name + "' is neither a WAV nor a MIDI sound.";
  }
  return out;
}

// Spans stay in ticks, and the script turns its clock into a tick of the current round. With
// tickMs 20 and endTick 50 a round lasts 1000 ms, so 1130 ms after the start a repeated pattern is
// 130 ms into its second round, at tick 6.
PreviewLedTrack MakeLedTrack(LedData& led, const std::string& name) {
  const LedTimeline timeline = BuildLedTimeline(led, name);
  PreviewLedTrack track;
  track.startMs = StartMs(led.start);
  track.repeat = PlayCount(led.repeatCount);
  // A pattern in time code has no ticks of known length: it is listed, never lit.
  track.tickMs = std::max(LedTickMs(led), 0.0);
  // The length of one round: the script's ticks run from 0 up to, but not including, endTick.
  track.endTick = timeline.endTick;
  for (const LedRow& row : timeline.rows) {
    PreviewLedRow out{row.identifier, row.name, {}};
    // Three numbers per span: its first tick, the tick after its last, and the value. The span 4,
    // 8, 255 lights ticks 4 to 7. Where several spans hold the same LED at one moment, even from
    // different patterns, the script takes the greatest value.
    for (const LedSpan& span : row.spans) out.spans.insert(out.spans.end(), {span.from, span.to, span.value});
    track.rows.push_back(std::move(out));
  }
  return track;
}

}  // namespace

// Entries for which Get returns null are left out. The model is stored without a check, as
// RenderPreviewHtml ends the run for one that has no figure. No notes are written here: those the
// page prints have to be added by the caller before rendering.
ActionPreview BuildActionPreview(const ActionDef& action, int32_t model, const std::string& source) {
  ActionPreview preview;
  preview.name = action.name;
  preview.source = source;
  preview.model = model;
  // Moves the preview's end out to the end of one element with all its repetitions: 1200 ms played
  // twice from 500 ms reach 2900 ms. The end never moves back, so the order of the three loops
  // does not matter to it. The script stops its clock and ends its slider there, so an element
  // that is not passed to this function could be cut off.
  auto reach = [&](double startMs, double lengthMs, int32_t repeat) {
    preview.lengthMs = std::max(preview.lengthMs, startMs + lengthMs * repeat);
  };
  for (int32_t i = 0; i < action.motions.count; ++i) {
    const MotionData* motion = action.motions.Get(i);
    if (motion == nullptr) continue;
    PoseTrack track = MakePoseTrack(*motion);
    // MakePoseTrack leaves startMs at 0, so the start has to be filled in here, before the end is
    // worked out and the track is moved into the preview.
    track.startMs = StartMs(motion->start);
    reach(track.startMs, MotionMs(*motion), track.repeat);
    preview.motions.push_back(std::move(track));
  }
  for (int32_t i = 0; i < action.leds.count; ++i) {
    LedData* led = action.leds.Get(i);
    if (led == nullptr) continue;
    // The number counts from 1 and includes the null entries, so it gives the place in the
    // action's list: if the first entry is null, the second is still "LED 2".
    PreviewLedTrack track = MakeLedTrack(*led, Formatted("%s LED %d", action.name.c_str(), i + 1));
    // A pattern without a known tick length has a tickMs of 0 and so a length of 0; it can push
    // the preview's end no further than its own start.
    reach(track.startMs, track.endTick * track.tickMs, track.repeat);
    preview.leds.push_back(std::move(track));
  }
  for (int32_t i = 0; i < action.sounds.count; ++i) {
    const SoundData* sound = action.sounds.Get(i);
    if (sound == nullptr) continue;
    // The name goes into the problem texts made by MakeSound, so a message on the page can be
    // traced to the sound's place in the action.
    PreviewSound out = MakeSound(*sound, Formatted("%s sound %d", action.name.c_str(), i + 1));
    reach(out.startMs, out.lengthMs, out.repeat);
    preview.sounds.push_back(std::move(out));
  }
  return preview;
}

namespace {

// A JSON string that can stand inside a <script> element: no "<", ">" or "&",
// bytes above 127 read as Latin-1 (as the page's markup escapes them), control
// characters as the replacement character.
std::string JsonText(std::string_view text) {
  // The quotes belong to the result, so callers put none around it; empty text gives a pair of
  // quotes.
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, the byte 0xE9 would read as -23 and pass for a control character; as
    // uint8_t it is 233 and takes the branch for high bytes.
    const uint8_t byte = uint8_t(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x80 || c == '<' || c == '>' || c == '&') {
      out += Formatted("\\u%04x", unsigned(byte));
    } else if (byte < 0x20) {
      // JSON allows no raw control character in a string: a single line break in a name would make
      // JSON.parse reject the data of the whole page.
      out += "\\ufffd";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Used for numbers in the page's text as well as in its data, so the result has to be readable in
// both.
std::string JsonNumber(double value) {
  // JSON has no NaN and no infinity, and either word would make the script's JSON.parse fail, so
  // such a value becomes 0.
  if (!std::isfinite(value)) return "0";
  // Whole numbers keep all their digits: 1570796 microradians, about 90 degrees, would come out of
  // the format below as 1.5708e+06 and lose the last digits. Below 1e15 a double still holds each
  // whole number exactly.
  if (value == std::floor(value) && std::fabs(value) < 1e15) return Formatted("%.0f", value);
  // Fractions keep six significant digits, so 1234.5678 becomes 1234.57.
  return Formatted("%.6g", value);
}

// An empty vector gives "[]", which the script meets as a list of length 0. The elements pass
// through double, which holds every int32_t exactly, so keyframe values reach the page without
// rounding.
template <class T>
std::string JsonList(const std::vector<T>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + JsonNumber(double(values[i]));
  return out + "]";
}

// Values and keys are paired by position alone. A new field needs its key, its conversion (%d for
// int, %g for double) and its argument at the same place in the order; two doubles swapped would
// compile and simply draw a wrong figure. The script reads the keys as G.bodyX and so on, so a key
// renamed here has to be renamed there.
std::string FigureJson(const FigureGeometry& g) {
  std::string json = Formatted(
      "{\"width\":%d,\"height\":%d,\"bodyX\":%g,\"bodyY\":%g,\"bodyLength\":%g,\"bodyHeight\":%g,"
      "\"frontHipX\":%g,\"rearHipX\":%g,\"hipY\":%g,\"upperLeg\":%g,\"lowerLeg\":%g,\"farLegDx\":%g,"
      "\"farLegDy\":%g,\"frontElevationSign\":%d,\"rearElevationSign\":%d,\"frontKneeSign\":%d,"
      "\"rearKneeSign\":%d,\"neckX\":%g,\"neckY\":%g,\"headLength\":%g,\"headHeight\":%g,\"mouthLength\":%g,"
      "\"earLength\":%g,\"tailX\":%g,\"tailY\":%g,\"tailLength\":%g,\"frontX\":%g,\"frontBodyY\":%g,"
      "\"frontBodyWidth\":%g,\"frontBodyHeight\":%g,\"legSpread\":%g,\"frontHeadY\":%g,\"headRadius\":%g,",
      g.width, g.height, g.bodyX, g.bodyY, g.bodyLength, g.bodyHeight, g.frontHipX, g.rearHipX, g.hipY,
      g.upperLeg, g.lowerLeg, g.farLegDx, g.farLegDy, g.frontElevationSign, g.rearElevationSign, g.frontKneeSign,
      g.rearKneeSign, g.neckX, g.neckY, g.headLength, g.headHeight, g.mouthLength, g.earLength, g.tailX, g.tailY,
      g.tailLength, g.frontX, g.frontBodyY, g.frontBodyWidth, g.frontBodyHeight, g.legSpread, g.frontHeadY,
      g.headRadius);
  // The format above ends in a comma because this list follows it and closes the object.
  json += "\"leds\":[";
  for (size_t i = 0; i < g.leds.size(); ++i) {
    const LedPlace& led = g.leds[i];
    // part and colour go between the quotes unescaped, which holds because the figure tables are
    // constants with plain text in them. The script draws an LED only if part is "head" or "body",
    // and reads colour as three two-digit hexadecimal numbers after the "#", so a short form or a
    // colour name would not work.
    json += Formatted("%s{\"id\":%d,\"part\":\"%s\",\"x\":%g,\"y\":%g,\"colour\":\"%s\"}", i ? "," : "",
                      led.identifier, led.part, led.x, led.y, led.colour);
  }
  return json + "]}";
}

// Each section's opening text also closes the section before it, so a section that is added or
// moved must take its brackets along. The figure has to be the one of preview.model: the shape
// comes from it, while joints and LED names are looked up by the model number.
std::string PreviewJson(const ActionPreview& preview, const FigureGeometry& figure) {
  std::string json = Formatted("{\"model\":%d,\"frameMs\":%s,\"lengthMs\":%s,\"figure\":", preview.model,
                               JsonNumber(kMsPerFrame).c_str(), JsonNumber(preview.lengthMs).c_str());
  json += FigureJson(figure) + ",\"joints\":[";
  const JointInfo* table = JointTableFor(preview.model);
  // A row with id -1 ends the table. Its joints are the only ones the page knows: a motion's joint
  // with another id, such as -1, travels in the data but moves nothing.
  for (const JointInfo* row = table; row->id != -1; ++row) {
    // A joint without a readable label is shown under the name in the model's own table.
    const JointInfo* label = FindJointRow(JointLabels, row->id);
    // The page uses the range twice. A driven joint beyond it is drawn in red and listed as
    // outside its range, and a joint that no motion drives rests at 0 or at the end nearest to 0,
    // so a range of 10 to 60 rests at 10.
    json += Formatted("%s{\"id\":%d,\"label\":%s,\"min\":%d,\"max\":%d}", row == table ? "" : ",", row->id,
                      JsonText(label != nullptr ? label->name : row->name).c_str(), row->minimum, row->maximum);
  }
  json += "],\"ledNames\":{";
  const LedInfo* leds = LedTableFor(preview.model);
  for (int32_t i = 0; i < LedTableRows(leds); ++i) {
    // JSON keys have to be strings, so the identifier stands in quotes; the script can still look
    // it up by number, as JavaScript turns property keys into text. An LED with an empty name is
    // called "LED" and its identifier. Names whose LED has no place on the figure make up the list
    // of dots below it.
    json += Formatted("%s\"%d\":%s", i ? "," : "", leds[i].identifier,
                      JsonText(leds[i].name[0] ? leds[i].name : Formatted("LED %d", leds[i].identifier)).c_str());
  }
  json += "},\"motions\":[";
  for (size_t i = 0; i < preview.motions.size(); ++i) {
    const PoseTrack& track = preview.motions[i];
    // The value of joint p at keyframe k is values[k * joints + p]: with 18 joints, keyframe 2
    // starts at index 36. The script finds the keyframes around a frame by halving the positions,
    // so these must not decrease, which MakePoseTrack sees to. Values remain in microradians until
    // the script makes degrees of them. The track's labels are not sent, since the page labels
    // joints from the model's table.
    json += Formatted("%s{\"name\":%s,\"startMs\":%s,\"repeat\":%d,\"frames\":%d,\"joints\":%s,\"positions\":%s,"
                      "\"values\":%s}",
                      i ? "," : "", JsonText(track.name).c_str(), JsonNumber(track.startMs).c_str(), track.repeat,
                      track.frames, JsonList(track.jointIds).c_str(), JsonList(track.positions).c_str(),
                      JsonList(track.values).c_str());
  }
  json += "],\"ledTracks\":[";
  for (size_t i = 0; i < preview.leds.size(); ++i) {
    const PreviewLedTrack& track = preview.leds[i];
    // With a tickMs of 0 the script gets a round of 0 ms and leaves the track before it would
    // divide by it.
    json += Formatted("%s{\"startMs\":%s,\"repeat\":%d,\"tickMs\":%s,\"endTick\":%d,\"rows\":[", i ? "," : "",
                      JsonNumber(track.startMs).c_str(), track.repeat, JsonNumber(track.tickMs).c_str(),
                      track.endTick);
    for (size_t r = 0; r < track.rows.size(); ++r) {
      // The identifier ties a row to its dot. The name is shown only for an LED that is neither on
      // the figure nor in the model's LED table.
      json += Formatted("%s{\"id\":%d,\"name\":%s,\"spans\":%s}", r ? "," : "", track.rows[r].identifier,
                        JsonText(track.rows[r].name).c_str(), JsonList(track.rows[r].spans).c_str());
    }
    json += "]}";
  }
  json += "],\"sounds\":[";
  for (size_t i = 0; i < preview.sounds.size(); ++i) {
    const PreviewSound& sound = preview.sounds[i];
    // The src string is left open here and closed after the data URL below. For a MIDI sound it
    // stays empty, and the script then plays the notes through an oscillator. problem is sent even
    // when empty, which the script takes as false and does not print.
    json += Formatted("%s{\"wave\":%s,\"startMs\":%s,\"repeat\":%d,\"lengthMs\":%s,\"problem\":%s,\"notes\":%s,"
                      "\"src\":\"",
                      i ? "," : "", sound.wave ? "true" : "false", JsonNumber(sound.startMs).c_str(), sound.repeat,
                      JsonNumber(sound.lengthMs).c_str(), JsonText(sound.problem).c_str(),
                      JsonList(sound.notes).c_str());
    json += sound.dataUrl + "\"}";  // base64 needs no escaping
  }
  return json + "]}";
}

// The script relies on some of these rules: it gives a table row the class "out" to turn it red,
// and adds spans of class "led" for LEDs without a place on the figure. Their background #505050
// is the grey that the script's shade function gives a value of 0, so a dark LED looks the same
// before and after the first drawing.
constexpr const char* kStyle =
    "body{font-family:'DejaVu Sans',sans-serif;margin:0;color:#222;background:#fff}"
    "#figure{position:absolute;left:0;top:0}"
    "#panel{position:absolute;left:12px;font-size:13px;width:900px}"
    "h1{font-size:18px;margin:4px 0}.note{color:#555}.out{color:#c00000;font-weight:bold}"
    "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:1px 6px;text-align:left}"
    "td.n{text-align:right}#unplaced span.led{display:inline-block;width:12px;height:12px;border-radius:6px;"
    "margin:0 4px 0 10px;vertical-align:middle;background:#505050}";

// The page's script: reads the data above, interpolates, draws, plays.
constexpr const char* kScript = R"JS((function () {
'use strict';
const D = JSON.parse(document.getElementById('preview-data').textContent);
const G = D.figure, NS = 'http://www.w3.org/2000/svg';
const svg = document.getElementById('figure');
const byId = (id) => document.getElementById(id);
const joint = {};
D.joints.forEach((j) => { joint[j.id] = j; });
const placed = {};
G.leds.forEach((l) => { placed[l.id] = l; });

// Degrees and microradians as the program converts them: truncation toward
// zero, a hundredth below a whole degree snapping to it.
const U = 17453.292517501395;
const snap = (x) => { const t = Math.trunc(x), f = x - t; return f > 0.99 ? t + 1 : f < -0.99 ? t - 1 : t; };
const degrees = (u) => snap(u / U);
const micro = (d) => snap(d * U);

// A joint's value at frame f, as the program makes a keyframe there: between
// keyframes a and b, va + (vb - va) x d / gap(b), truncated, on a whole degree.
function valueAt(m, p, f) {
  const pos = m.positions, n = pos.length, J = m.joints.length, v = m.values;
  if (f <= pos[0]) return v[p];
  let lo = 0, hi = n - 1;
  while (lo < hi) { const mid = (lo + hi + 1) >> 1; if (pos[mid] <= f) lo = mid; else hi = mid - 1; }
  const va = v[lo * J + p];
  if (lo === n - 1 || pos[lo] === f) return va;
  const gap = pos[lo + 1] - pos[lo] - 1, d = f - pos[lo], vb = v[(lo + 1) * J + p];
  return micro(degrees(va + Math.trunc((vb - va) * d / gap)));
}

// The frame an element plays at time t: -1 before its start, its last after its end.
function localFrame(m, t) {
  const local = t - m.startMs;
  if (local < 0 || m.frames === 0) return -1;
  const f = Math.floor(local / D.frameMs);
  return f >= m.frames * m.repeat ? m.frames - 1 : f % m.frames;
}

function poseAt(t) {
  const pose = {};
  D.joints.forEach((j) => { pose[j.id] = null; });
  D.motions.forEach((m) => {
    const f = localFrame(m, t);
    if (f < 0 || m.positions.length === 0) return;
    m.joints.forEach((id, p) => { if (id in joint) pose[id] = degrees(valueAt(m, p, f)); });
  });
  return pose;
}

function ledsAt(t) {
  const lit = {};
  D.ledTracks.forEach((track) => {
    const local = t - track.startMs, span = track.endTick * track.tickMs;
    if (local < 0 || span <= 0 || local >= span * track.repeat) return;
    const tick = Math.floor((local % span) / track.tickMs);
    track.rows.forEach((row) => {
      for (let i = 0; i < row.spans.length; i += 3) {
        if (row.spans[i] <= tick && tick < row.spans[i + 1]) lit[row.id] = Math.max(lit[row.id] || 0, row.spans[i + 2]);
      }
    });
  });
  return lit;
}

function shade(colour, value) {
  const off = [0x50, 0x50, 0x50], k = Math.max(0, Math.min(255, value)) / 255;
  const on = [1, 3, 5].map((i) => parseInt(colour.substr(i, 2), 16));
  return 'rgb(' + on.map((c, i) => Math.round(off[i] + (c - off[i]) * k)).join(',') + ')';
}

function add(tag, attrs, parent) {
  const e = document.createElementNS(NS, tag);
  for (const k in attrs) e.setAttribute(k, attrs[k]);
  (parent || svg).appendChild(e);
  return e;
}
const rad = (a) => a * Math.PI / 180;
// A segment from (x, y) at an angle from straight down, positive toward +x.
const reach = (x, y, a, len) => [x + Math.sin(rad(a)) * len, y + Math.cos(rad(a)) * len];
const has = (id) => id in joint;
let pose = {}, out = {};
// A joint no motion drives rests at 0, or at the end of its range nearest to 0.
const A = (id) => (!has(id) ? 0 : pose[id] !== null ? pose[id] : Math.min(Math.max(0, joint[id].min), joint[id].max));
const stroke = (ids, normal) => (ids.some((id) => out[id]) ? '#d00000' : normal);

function sideLeg(hipX, elevation, knee, es, ks, near) {
  const dx = near ? 0 : G.farLegDx, dy = near ? 0 : G.farLegDy;
  const x = hipX + dx, y = G.hipY + dy;
  const e = A(elevation) * es, k = e + A(knee) * ks;
  const [kx, ky] = reach(x, y, e, G.upperLeg), [px, py] = reach(kx, ky, k, G.lowerLeg);
  add('polyline', {points: x + ',' + y + ' ' + kx + ',' + ky + ' ' + px + ',' + py, fill: 'none',
    stroke: stroke([elevation, knee], near ? '#4a4a4a' : '#a8a8a8'), 'stroke-width': 7,
    'stroke-linecap': 'round', 'stroke-linejoin': 'round'});
  add('circle', {cx: px, cy: py, r: 6, fill: near ? '#1f5fa0' : '#9bb7d4'});
}

function ledDot(l, parent, lit) {
  const c = add('circle', {cx: l.x, cy: l.y, r: 3.5, fill: shade(l.colour, lit[l.id] || 0), stroke: '#222',
    'stroke-width': 0.5, 'data-led': l.id}, parent);
  add('title', {}, c).textContent = D.ledNames[l.id] || ('LED ' + l.id);
}

function drawSide(lit) {
  sideLeg(G.frontHipX, 16, 18, G.frontElevationSign, G.frontKneeSign, false);
  sideLeg(G.rearHipX, 19, 21, G.rearElevationSign, G.rearKneeSign, false);
  if (G.tailLength > 0 && (has(23) || has(22))) {
    const a = rad(30 + A(23)), len = G.tailLength * Math.max(Math.cos(rad(A(22))), 0.2);
    add('line', {x1: G.tailX, y1: G.tailY, x2: G.tailX - Math.cos(a) * len, y2: G.tailY - Math.sin(a) * G.tailLength,
      stroke: stroke([22, 23], '#8a5a2b'), 'stroke-width': 6, 'stroke-linecap': 'round'});
  }
  add('rect', {x: G.bodyX, y: G.bodyY, width: G.bodyLength, height: G.bodyHeight, rx: 12, fill: '#d8d8d8',
    stroke: '#555'});
  G.leds.filter((l) => l.part === 'body').forEach((l) => ledDot(l, svg, lit));
  sideLeg(G.frontHipX, 10, 12, G.frontElevationSign, G.frontKneeSign, true);
  sideLeg(G.rearHipX, 13, 15, G.rearElevationSign, G.rearKneeSign, true);
  const tilt = A(4) + A(24);
  const head = add('g', {transform: 'translate(' + G.neckX + ',' + G.neckY + ') rotate(' + (-tilt) + ')'});
  const length = G.headLength * Math.max(Math.cos(rad(A(5))), 0.3), h = G.headHeight;
  if (has(9) || has(8)) {
    [[8, '#a8a8a8', 8], [9, '#4a4a4a', 0]].forEach(([id, colour, shift]) => {
      const x = h * 0.3 + shift, y = -h / 2, a = rad(-A(id));
      add('line', {x1: x, y1: y, x2: x - Math.sin(a) * G.earLength, y2: y - Math.cos(a) * G.earLength,
        stroke: stroke([id], colour), 'stroke-width': 5, 'stroke-linecap': 'round'}, head);
    });
  }
  add('rect', {x: 0, y: -h / 2, width: length, height: h, rx: 10, fill: '#c8d3e0',
    stroke: stroke([4, 5, 24], '#555')}, head);
  if (has(7) && G.mouthLength > 0) {
    const x = length * 0.45, y = h / 2, a = rad(-A(7));
    add('line', {x1: x, y1: y, x2: x + Math.cos(a) * G.mouthLength, y2: y + Math.sin(a) * G.mouthLength,
      stroke: stroke([7], '#555'), 'stroke-width': 5, 'stroke-linecap': 'round'}, head);
  }
  G.leds.filter((l) => l.part === 'head').forEach((l) => ledDot(l, head, lit));
}

function frontLeg(x, lateral, side, near) {
  const y = G.frontBodyY + G.frontBodyHeight, len = G.upperLeg + G.lowerLeg;
  const [px, py] = reach(x, y, side * A(lateral), len);
  add('line', {x1: x, y1: y, x2: px, y2: py, stroke: stroke([lateral], near ? '#4a4a4a' : '#a8a8a8'),
    'stroke-width': 7, 'stroke-linecap': 'round'});
  add('circle', {cx: px, cy: py, r: 6, fill: near ? '#1f5fa0' : '#9bb7d4'});
}

// Facing the reader: the robot's left legs on the right, spread outward by
// their lateral joints; the rear legs behind, a little wider.
function drawFront() {
  const c = G.frontX, s = G.legSpread;
  frontLeg(c + s + 8, 14, 1, false);
  frontLeg(c - s - 8, 20, -1, false);
  add('rect', {x: c - G.frontBodyWidth / 2, y: G.frontBodyY, width: G.frontBodyWidth, height: G.frontBodyHeight,
    rx: 12, fill: '#d8d8d8', stroke: '#555'});
  frontLeg(c + s, 11, 1, true);
  frontLeg(c - s, 17, -1, true);
  const r = G.headRadius;
  const head = add('g', {transform: 'translate(' + c + ',' + G.frontHeadY + ') rotate(' + A(6) + ')'});
  add('circle', {cx: 0, cy: 0, r: r, fill: '#c8d3e0', stroke: stroke([5, 6], '#555')}, head);
  add('circle', {cx: Math.sin(rad(A(5))) * r * 0.75, cy: r * 0.25 - Math.sin(rad(A(4) + A(24))) * r * 0.5, r: 5,
    fill: '#333'}, head);
  if (G.tailLength > 0 && (has(22) || has(23))) {
    const a = rad(A(22)), len = G.tailLength;
    add('line', {x1: c, y1: G.frontBodyY, x2: c + Math.sin(a) * len, y2: G.frontBodyY - Math.cos(a) * len,
      stroke: stroke([22, 23], '#8a5a2b'), 'stroke-width': 4, 'stroke-linecap': 'round', opacity: 0.9});
  }
}

let t = 0, playing = false, last = 0, speed = 1, audio = null, heard = -1;
const sounds = D.sounds.map((s) => {
  if (!s.wave || !s.src) return null;
  const a = new Audio();
  a.preload = 'auto';
  a.src = s.src;
  return a;
});

function render() {
  pose = poseAt(t);
  out = {};
  D.joints.forEach((j) => { out[j.id] = pose[j.id] !== null && (pose[j.id] < j.min || pose[j.id] > j.max); });
  const lit = ledsAt(t);
  while (svg.firstChild) svg.removeChild(svg.firstChild);
  drawSide(lit);
  drawFront();
  D.joints.forEach((j) => {
    const cell = byId('angle-' + j.id);
    cell.textContent = pose[j.id] === null ? '\u2013' : String(pose[j.id]);
    cell.parentNode.className = out[j.id] ? 'out' : '';
  });
  document.querySelectorAll('#unplaced span.led').forEach((e) => {
    e.style.background = shade('#ffb000', lit[e.dataset.led] || 0);
  });
  const frame = Math.floor(t / D.frameMs), frames = Math.ceil(D.lengthMs / D.frameMs);
  byId('readout').textContent = 'frame ' + frame + ' of ' + frames + ', ' + Math.round(t) + ' ms of ' +
    Math.round(D.lengthMs) + ' ms';
  byId('time').value = String(t);
  const flagged = D.joints.filter((j) => out[j.id]).map((j) => j.label + ' ' + pose[j.id] + '\u00b0 (range ' +
    j.min + ' to ' + j.max + ')');
  byId('flags').textContent = flagged.length ? 'Outside its range: ' + flagged.join(', ') : '';
  document.body.dataset.t = String(t);
}

// Sounds follow the clock while playing: a WAV sound is put where the clock is,
// a MIDI note sounds when the clock passes its start.
function playSounds(from, to) {
  D.sounds.forEach((s, i) => {
    const local = to - s.startMs, inside = local >= 0 && s.lengthMs > 0 && local < s.lengthMs * s.repeat;
    const a = sounds[i];
    if (a) {
      if (!inside) { if (!a.paused) a.pause(); return; }
      const at = (local % s.lengthMs) / 1000;
      a.playbackRate = speed;
      if (a.paused || Math.abs(a.currentTime - at) > 0.25) { a.currentTime = at; a.play().catch(() => {}); }
      return;
    }
    if (!audio || !s.notes.length || s.lengthMs <= 0) return;
    // Only the repetitions the clock passed through this step.
    const first = Math.max(0, Math.floor((from - s.startMs) / s.lengthMs));
    const lastRound = Math.min(s.repeat - 1, Math.floor((to - s.startMs) / s.lengthMs));
    for (let r = first; r <= lastRound; ++r) {
      for (let n = 0; n < s.notes.length; n += 4) {
        const start = s.startMs + r * s.lengthMs + s.notes[n];
        if (start < from || start >= to) continue;
        const o = audio.createOscillator(), g = audio.createGain(), now = audio.currentTime;
        const seconds = Math.max(s.notes[n + 1] - s.notes[n], 30) / 1000 / speed;
        o.type = 'sine';
        o.frequency.value = 440 * Math.pow(2, (s.notes[n + 2] - 69) / 12);
        g.gain.setValueAtTime(0.2 * s.notes[n + 3] / 127, now);
        g.gain.setTargetAtTime(0, now + seconds, 0.02);
        o.connect(g).connect(audio.destination);
        o.start(now);
        o.stop(now + seconds + 0.1);
      }
    }
  });
}

function stopSounds() { sounds.forEach((a) => { if (a && !a.paused) a.pause(); }); }

function step(now) {
  if (!playing) return;
  const from = t;
  t = Math.min(D.lengthMs, t + (now - last) * speed);
  last = now;
  render();
  playSounds(from, t);
  if (t >= D.lengthMs) { pause(); return; }
  requestAnimationFrame(step);
}

function play() {
  if (!audio && (window.AudioContext || window.webkitAudioContext)) {
    audio = new (window.AudioContext || window.webkitAudioContext)();
  }
  if (t >= D.lengthMs) t = 0;
  playing = true;
  byId('play').textContent = 'Pause';
  last = performance.now();
  playSounds(t - 0.001, t);
  requestAnimationFrame(step);
}

function pause() {
  playing = false;
  stopSounds();
  byId('play').textContent = 'Play';
  keepInAddress();
}

// The moment in the address, to link to; a browser that refuses it keeps playing.
function keepInAddress() {
  try { history.replaceState(null, '', '#t=' + Math.round(t)); } catch (e) { /* the page works without */ }
}

function fromAddress() {
  const m = /^#t=(\d+(?:\.\d+)?)$/.exec(location.hash);
  if (m) t = Math.min(D.lengthMs, Number(m[1]));
  render();
}

const table = byId('angles');
D.joints.forEach((j) => {
  const row = document.createElement('tr');
  [j.label, '', j.min + ' to ' + j.max].forEach((text, i) => {
    const cell = document.createElement('td');
    cell.textContent = text;
    if (i === 1) { cell.id = 'angle-' + j.id; cell.className = 'n'; }
    row.appendChild(cell);
  });
  table.appendChild(row);
});
const others = {};
D.ledTracks.forEach((track) => track.rows.forEach((row) => { if (!(row.id in placed)) others[row.id] = row.name; }));
Object.keys(D.ledNames).forEach((id) => { if (!(id in placed)) others[id] = D.ledNames[id]; });
const row = byId('unplaced');
if (Object.keys(others).length) row.appendChild(document.createTextNode('LEDs not placed on the figure:'));
Object.keys(others).forEach((id) => {
  const dot = document.createElement('span');
  dot.className = 'led';
  dot.dataset.led = id;
  dot.title = others[id];
  row.appendChild(dot);
  row.appendChild(document.createTextNode(others[id]));
});
const problems = D.sounds.filter((s) => s.problem).map((s) => s.problem);
byId('sound').textContent = D.sounds.length === 0 ? 'No sound.' :
  D.sounds.map((s) => (s.wave ? 'WAV sound, ' : 'MIDI sound (a plain tone per note), ') + Math.round(s.lengthMs) +
    ' ms' + (s.repeat > 1 ? ' x ' + s.repeat : '') + ', from ' + Math.round(s.startMs) + ' ms').join('; ') +
  '. Press Play to hear it.' + (problems.length ? ' ' + problems.join(' ') : '');

const slider = byId('time');
slider.max = String(D.lengthMs);
slider.addEventListener('input', () => { t = Number(slider.value); if (playing) { stopSounds(); } render(); });
slider.addEventListener('change', () => { if (!playing) keepInAddress(); });
byId('speed').addEventListener('change', (e) => { speed = Number(e.target.value); });
byId('play').addEventListener('click', () => (playing ? pause() : play()));
window.addEventListener('hashchange', fromAddress);
fromAddress();
})();
)JS";

}  // namespace

// The markup holds only the frame of the page; the script draws the figure and fills in the table,
// the read-out and the messages. It finds the elements by the ids written here, and a missing one
// would stop it with an error, so ids have to change in both places together.
std::string RenderPreviewHtml(const ActionPreview& preview) {
  const FigureGeometry* figure = FigureFor(preview.model);
  // Checked before anything else is built, since the size of the page and its JSON both read the
  // figure.
  if (figure == nullptr) FatalError("There is no figure of model %d.", preview.model);
  const std::string title = Formatted("%s on the ERS-%d", preview.name.c_str(), preview.model);
  // The title holds the action's name and so is escaped each time it enters the markup, here and
  // in the heading.
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
                     EscapeMarkup(title) + "</title><style>" + kStyle + "</style></head><body>\n";
  // The picture starts empty, as the script clears and redraws it at each moment shown. Its
  // viewBox equals its size, so one unit of the figure table is one pixel.
  html += Formatted("<svg id=\"figure\" xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                    "viewBox=\"0 0 %d %d\"></svg>\n",
                    figure->width, figure->height, figure->width, figure->height);
  // Figure and panel are both positioned absolutely, so the panel would cover the figure without
  // its own offset: a height of 330 puts it at 334.
  html += Formatted("<div id=\"panel\" style=\"top:%dpx\">", figure->height + 4);
  html += "<h1>" + EscapeMarkup(title) + "</h1>\n<p class=\"note\">From " + EscapeMarkup(preview.source) +
          Formatted(". The figure is schematic: proportions of a four-legged robot of the ERS-%d's kind, its "
                    "side on the left, its front on the right; every joint of the model moves by its angle.</p>\n",
                    preview.model);
  // The frame length printed here comes from the constant that the data carries too, so the text
  // agrees with what the script plays.
  html += "<p class=\"note\">One clock for all: a motion frame lasts " + JsonNumber(kMsPerFrame) +
          " ms, an LED tick as its pattern's tempo and division say; " + EscapeMarkup(StartUnitNote()) + ".</p>\n";
  // The slider has no end here because the script sets it to the preview's length; a range input
  // left alone would stop at 100. One step is one millisecond. The values of the speed list
  // multiply the clock's advance: at 0.25, 40 ms of real time move the clock by 10 ms.
  html += "<p><button id=\"play\" type=\"button\">Play</button> <input id=\"time\" type=\"range\" min=\"0\" "
          "step=\"1\" value=\"0\" style=\"width:420px;vertical-align:middle\"> <select id=\"speed\">"
          "<option value=\"0.25\">&frac14;&times;</option><option value=\"0.5\">&frac12;&times;</option>"
          "<option value=\"1\" selected>1&times;</option></select> <span id=\"readout\"></span></p>\n";
  for (const std::string& note : preview.notes) html += "<p class=\"out\">" + EscapeMarkup(note) + "</p>\n";
  // The script fills these three: flags with the joints outside their range at the moment shown,
  // unplaced with a dot for each LED the figure lacks, sound with the length and start of the
  // sounds and any problem in reading them.
  html += "<p id=\"flags\" class=\"out\"></p><p id=\"unplaced\"></p><p id=\"sound\" class=\"note\"></p>\n";
  // The script adds a row per joint of the model and gives its middle cell an id made of "angle-"
  // and the joint id, by which it rewrites the angle at each redraw.
  html += "<table><thead><tr><th>Joint</th><th>Degrees</th><th>Range</th></tr></thead><tbody id=\"angles\">"
          "</tbody></table></div>\n";
  // The JSON type keeps the browser from running this element as code. It has to stand before the
  // script, which looks it up by id and parses it in its first statement.
  html += "<script type=\"application/json\" id=\"preview-data\">" + PreviewJson(preview, *figure) + "</script>\n";
  // Last in the body, because the script runs as soon as the browser reaches it and looks up the
  // elements above at once. It goes in unescaped, as entities are not decoded inside a script
  // element, so kScript itself must not contain a closing script tag.
  html += std::string("<script>") + kScript + "</script>\n</body></html>\n";
  return html;
}
