<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="item"><entry n="{@n}"><xsl:value-of select="."/></entry></xsl:template></xsl:stylesheet>
