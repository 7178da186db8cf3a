// Quote note bodies as the Quote dialog writes them, in English and in
// Russian, for the tests that read them back.

export const englishQuoteBody = [
  "Quote - Golf 7 hood",
  "3 line(s) from 4 part(s), 6.20 ft² of part, 9.50 ft² of film",
  "",
  "Front - $160.00",
  "\tHood\t4.10 ft²\t$120.00",
  "\tMirror caps\t0.60 ft²\t$40.00",
  "",
  "Not in a package - $30.00",
  "\tDoor cup\t1.50 ft²\t$30.00",
  "",
  "Other work - $25.00",
  "\tHeadlight tint\t\t$25.00",
  "",
  "Cost\t$95.00",
  "Price\t$215.00",
  "Discount 10%\t-$21.50",
  "Sales tax 8%\t$15.48",
  "Customer pays\t$208.98",
  "1 part(s) not priced and not in the total",
  "",
  "The customer brings the car on Monday.",
].join("\n");

export const russianQuoteBody = [
  "Квота - Камри 2021",
  "2 строк из 2 деталей, 0,55 м² деталей, 0,80 м² плёнки",
  "",
  "Без пакета - 8 500,00 ₽",
  "\tКапот\t0,40 м²\t6 000,00 ₽",
  "\tКрыло\t0,15 м²\t2 500,00 ₽",
  "",
  "Себестоимость\t3 100,00 ₽",
  "Цена\t8 500,00 ₽",
].join("\n");
