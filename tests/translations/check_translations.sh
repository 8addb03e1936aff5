#!/usr/bin/env bash
# The English translation is complete: lupdate over the sources finds no text
# the committed quorvane_en.ts lacks, lrelease reports every text finished,
# and no English text is left in Chinese.
set -euo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cp "$root/translations/quorvane_en.ts" "$work/en.ts"
cd "$root"
updated="$(lupdate -locations none -no-obsolete -source-language zh_CN -target-language en \
  app views tools pagecontent peimage analysis authenticode cli translations -ts "$work/en.ts" 2>&1)"
echo "$updated"
if ! grep -q "(0 new and" <<<"$updated"; then
  echo "FAIL: texts in the sources are missing from translations/quorvane_en.ts (run lupdate, then translate them)"
  exit 1
fi
if grep -q "lupdate warning\|cannot be called without context" <<<"$updated"; then
  echo "FAIL: lupdate cannot read every text"
  exit 1
fi

released="$(lrelease "$work/en.ts" -qm "$work/en.qm" 2>&1)"
echo "$released"
if ! grep -Eq "Generated [1-9][0-9]* translation\(s\) \([0-9]+ finished and 0 unfinished\)" <<<"$released"; then
  echo "FAIL: lrelease reports untranslated texts"
  exit 1
fi
if grep -q "ignored" <<<"$released"; then
  echo "FAIL: lrelease ignored texts"
  exit 1
fi

# Chinese characters or full-width punctuation inside an English translation.
left="$(python3 - "$work/en.ts" <<'PY'
import re, sys
import xml.etree.ElementTree as ET
cjk = re.compile('[\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]')
for message in ET.parse(sys.argv[1]).getroot().iter('message'):
    text = message.find('translation').text or ''
    if cjk.search(text):
        print(message.find('source').text)
PY
)"
if [ -n "$left" ]; then
  echo "FAIL: Chinese left in English translations:"
  echo "$left"
  exit 1
fi
echo "translations complete"
