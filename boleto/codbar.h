// The 44-digit collection code of a slip and what derives from it: the 54-character digitable line
// and the interleaved 2 of 5 bar image. The slip assembles the code (TgbTitulo::CodigoBarra).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace boleto {

// A grey-scale raster (0 black, 255 white), row by row.
class TgbImagem {
public:
    TgbImagem(int largura, int altura);
    int Largura() const { return largura_; }
    int Altura() const { return altura_; }
    uint8_t Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y * largura_ + x)]; }
    void SetPixel(int x, int y, uint8_t v);
    const std::vector<uint8_t>& Pixels() const { return pixels_; }

private:
    int largura_, altura_;
    std::vector<uint8_t> pixels_;
};

class TgbCobCodBar {
public:
    std::string Codigo;

    // Computed on each read; a code that is not 44 characters long is refused.
    std::string LinhaDigitavel() const;
    // A new image on each read, owned by the caller.
    std::unique_ptr<TgbImagem> Imagem() const;
};

// The narrow/wide pattern ("0"/"1") of a code with start and stop codes, or "Erro" for a non-digit.
std::string PadraoBarras(std::string_view codigo);
// Writes the 54-character digitable line of a 44-digit code into `out`.
void LinhaDigitavelEm(std::string_view codigo, char* out);
inline constexpr int kAlturaBarras = 50;

}  // namespace boleto
