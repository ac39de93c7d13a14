// Helpers shared by the MIME tests and fuzz targets.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dwlib/filterstream.h"
#include "dwlib/stream.h"

namespace dunrik::mimetest {

// The lines of s split at CR LF; the text after the last CR LF is the last
// entry (empty when s ends in CR LF).
inline std::vector<std::string> crlflines(const std::string& s) {
  std::vector<std::string> r;
  size_t start = 0;
  for (size_t i; (i = s.find("\r\n", start)) != std::string::npos; start = i + 2) r.push_back(s.substr(start, i - start));
  r.push_back(s.substr(start));
  return r;
}

// Everything written through a fresh encoder, which is then finished. With
// a step, the data goes in writes of step to step + 6 bytes, so that groups
// and lines span writes; without, in one write.
inline std::string throughencoder(std::unique_ptr<TConnectableStream> encoder, const std::string& data,
                                  size_t step = 0) {
  auto out = std::make_unique<TMemoryStream>();
  TMemoryStream* mem = out.get();
  std::unique_ptr<TStream> chain = std::move(out);
  connectstream(chain, std::move(encoder));
  if (step == 0) step = std::max<size_t>(data.size(), 1);
  for (size_t i = 0; i < data.size();) {
    size_t n = std::min(data.size() - i, step + i % 7);
    chain->writebuffer(data.data() + i, static_cast<int32_t>(n));
    i += n;
  }
  unconnectstream(chain);
  return mem->data();
}

// Everything a decoder over text delivers, read in blocks of blocksize.
inline std::string throughdecoder(std::unique_ptr<TConnectableStream> decoder, const std::string& text,
                                  int32_t blocksize = 4096) {
  std::unique_ptr<TStream> chain = std::make_unique<TMemoryStream>(text);
  connectstream(chain, std::move(decoder));
  std::string r;
  std::string buf(static_cast<size_t>(blocksize), '\0');
  for (int32_t n; (n = chain->read(buf.data(), blocksize)) > 0;) r.append(buf.data(), static_cast<size_t>(n));
  return r;
}

}  // namespace dunrik::mimetest
