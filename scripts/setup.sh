#!/usr/bin/env bash
# Installs what building, running and testing need; safe to run again.
set -euo pipefail
pkgs=(cmake g++ make qt6-base-dev qt6-base-dev-tools libgl-dev libfbclient2 firebird-dev
      firebird3.0-server-core firebird3.0-utils libssl-dev xauth xvfb
      libqt6network6 ca-certificates   # the TLS backend and the authorities https downloads are checked against
      libtiff-dev   # multi-page TIFF report export
      libgif-dev    # GIF report export
      poppler-utils # pdfinfo/pdftotext read exported PDFs back in the tests
      unrtf         # reads exported RTF back in the tests
      libtiff-tools # tiffinfo counts the pages of exported TIFF files in the tests
      libquazip1-qt6-dev   # unzips spreadsheet (XLSX, ODS) files for the file import
      libfreexl-dev        # reads Excel 97-2003 (XLS) files for the file import
      clang libclang-rt-dev   # fuzzing the readers of outside input (libFuzzer, sanitizers)
      python3-openpyxl   # makes the XLSX test fixtures (tests/import/fixtures/make_fixtures.py)
      python3-xlwt       # makes the XLS test fixture (tests/import/fixtures/make_format_fixtures.py)
      fonts-liberation2  # Liberation Sans: Arial's measures, so printed labels fit their boxes
      libzint-dev    # barcode and 2D symbols on printed labels
      zbar-tools     # zbarimg reads printed symbols back in the tests
      dmtx-utils     # dmtxread reads printed Data Matrix symbols back (zbarimg cannot)
      libqpdf-dev    # writes the document information of exported PDF files
      pkg-config     # finds libqpdf for the build
      )
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
