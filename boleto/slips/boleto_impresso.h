// What a caller gets out of a slip on paper: the filled slip form for the slip's bank, its
// preview, its printing, its PDF file in the user's private temporary folder, and its page and
// compensation-form images (96 dpi, monochrome). Each call builds its own form and frees it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "boleto/gbcobranca.h"
#include "boleto/slips/formularios.h"
#include "platform/report/devices.h"
#include "platform/rtl/string_list.h"

namespace boleto {

// The fillers: one slip copied into its form. They check the nosso número first and raise
// before anything is written into the form.
void PrepararBoleto(TgbTitulo& titulo, TBoletoBase& form);
void PrepararBoleto104(TgbTitulo& titulo, TBoletoBase& form);
void PrepararBoleto021(TgbTitulo& titulo, TBoletoBase& form);
void PrepararBoletoSemRegistro(TgbTitulo& titulo, TBoletoBase& form);

// The form for the slip's bank (unregistered HSBC, Caixa, Banestes, or the generic one), filled.
std::unique_ptr<TBoletoBase> CriarBoletoPreenchido(TgbTitulo& titulo);
// Sets the memo's lines to `linhas` wrapped at blanks into its width (a word wider than the box
// between characters) and returns how many lines its height holds.
std::size_t QuebrarNaCaixa(report::Element& memo, const std::vector<std::string>& linhas);
// Every text of a filled form cut at the edge of its box (the digitable lines excepted), as each
// output below does before it draws the form; the texts stay whole in the form until then.
void CortarNasCaixas(TBoletoBase& form);

// Shows the preview window captioned with the slip's title; returns when it is closed.
void Visualizar(TgbTitulo& titulo);
// Prints on the form's printer (the system's default one), without a dialog.
void Imprimir(TgbTitulo& titulo);
// Writes the slip as a PDF of A4 pages in the private temporary folder and returns its path.
// Operacao starting with "I" also prints it, "V" also previews it; OrigemGeracao other than "A"
// first switches the form to the first printer whose name holds "PDF". MensagemInstrucao gets
// the slip's instruction lines.
std::string GerarPDF(TgbTitulo& titulo, const std::string& Operacao, const std::string& OrigemGeracao,
                     rtl::TStringList& MensagemInstrucao);

// The first page of the generic slip form as a 96-dpi monochrome image.
std::unique_ptr<report::Bitmap> ImagemBoleto(TgbTitulo& titulo);
// The compensation form cut out of its page image, from where the band really starts.
std::unique_ptr<report::Bitmap> ImagemFichaCompensacao(TgbTitulo& titulo);

// The folder the PDF files go to: "relp-boletos-<uid>" under TMPDIR (or /tmp), mode 0700,
// created when missing; a link, a foreign owner or a non-folder there is refused.
std::string PastaTemporariaBoletos();
// "Tit" + nosso número + document number + the digits of the date and time + ".pdf", with every
// character that is not an ASCII letter or digit turned into "_".
std::string NomeArquivoPDF(const TgbTitulo& titulo, rtl::TDateTime agora);

}  // namespace boleto
