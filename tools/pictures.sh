#!/bin/sh
# Remakes the README's pictures in docs/: the plot of an example motion and the
# ERS-210 demo report (its first action opened), shot in headless Chromium, and a
# strip of the example trick's preview on each model.
# Run after the demo (make pictures does both).
set -e
tool=${1:-build/vortanex-tool}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p docs

shoot() {  # FILE WIDTH HEIGHT PNG
  root=""
  [ "$(id -u)" = 0 ] && root=--no-sandbox
  chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --hide-scrollbars --force-device-scale-factor=1 $root \
    --user-data-dir="$work/profile-$4" --window-size="$2,$3" --screenshot="$work/shot.png" "file://$1" \
    >/dev/null 2>&1
  mv "$work/shot.png" "docs/$4"
  echo "docs/$4"
}

"$tool" plot examples/actions/wave.mtn -o "$work/wave.svg" >/dev/null
shoot "$work/wave.svg" 1274 454 motion-plot.png
"$tool" plot examples/actions/dance.led -o "$work/dance.svg" >/dev/null
shoot "$work/dance.svg" 1140 200 led-plot.png
# The Dance action's section with its timeline opened, as a reader would open it. The
# rest of the page stays, hidden: a drawing may show one of an earlier action's by reference.
anchor=$(sed -n 's/.*<h3 id="\([^"]*\)">Dance<\/h3>.*/\1/p' demo-out/210/report.html | head -n 1)
show="#$anchor, #$anchor + p, #$anchor + p + ul, #$anchor + p + ul + details"
awk -v show="$show" '
  /<\/head>/ { print "<style>body > * { display: none } " show " { display: block }</style>" }
  /">Dance<\/h3>/ { on = 1 }
  on && !done { if (sub(/<details>/, "<details open>")) done = 1 }
  { print }' demo-out/210/report.html >"$work/report.html"
shoot "$work/report.html" 1100 560 report.png
# The example trick on each model: its preview at four moments side by side, each
# the page itself at #t=..., shot as one strip.
strip="$work/preview-strip.html"
echo '<!DOCTYPE html><html><body style="margin:0;font:13px sans-serif">' >"$strip"
for model in 210 220 310; do
  "$tool" preview --model $model examples/actions/WAVE.UAC -o "$work/wave-$model.html" >/dev/null
  echo "<div style=\"height:170px;white-space:nowrap\">" >>"$strip"
  for t in 0 400 800 1200; do
    echo "<div style=\"display:inline-block;width:320px;height:170px;overflow:hidden;position:relative\">" \
      "<iframe src=\"wave-$model.html#t=$t\" width=\"640\" height=\"330\" style=\"border:0;transform:scale(.5);" \
      "transform-origin:0 0\"></iframe><span style=\"position:absolute;left:6px;top:4px\">ERS-$model, $t ms</span>" \
      "</div>" >>"$strip"
  done
  echo "</div>" >>"$strip"
done
echo '</body></html>' >>"$strip"
shoot "$strip" 1280 510 preview-strip.png
